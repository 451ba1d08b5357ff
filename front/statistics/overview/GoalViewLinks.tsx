// The way to the goal views from the statistics page; nothing else leads there.
import { Link } from "react-router";
import { Target } from "lucide-react";

const VIEWS = [
  { to: "/daily", label: "Daily View" },
  { to: "/weekly", label: "Weekly View" },
  { to: "/monthly", label: "Monthly View" },
] as const;

export function GoalViewLinks() {
  return (
    <nav
      aria-label="Goal views"
      data-testid="goal-view-links"
      className="mb-4 flex flex-wrap items-center gap-2 text-sm"
    >
      <Target aria-hidden className="size-4 text-muted-foreground" />
      <span className="text-muted-foreground">Goals:</span>
      {VIEWS.map((view) => (
        <Link
          key={view.to}
          to={view.to}
          className="rounded-md border border-border bg-card px-2.5 py-1 font-medium text-foreground outline-none hover:bg-muted focus-visible:ring-[3px] focus-visible:ring-primary/50"
        >
          {view.label}
        </Link>
      ))}
    </nav>
  );
}
