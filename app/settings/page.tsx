// "/settings": the list of settings pages on narrow windows; wide windows go to the first page.
import { ChevronRight } from "lucide-react";
import { Link, Navigate } from "react-router";
import { useIsDevMode } from "@front/core/stores/DevSettings";
import { shownEntries, WIDE_SETTINGS_PX } from "@front/settings/entries";
import { PageFrame } from "@front/ui/PageFrame";
import { PageTitle } from "@front/ui/PageTitle";
import { useMinWidth } from "@front/ui/useMediaQuery";

export default function SettingsIndexPage() {
  const wide = useMinWidth(WIDE_SETTINGS_PX);
  const devMode = useIsDevMode();
  if (wide) return <Navigate to="/settings/activities" replace />;
  return (
    <PageFrame className="flex flex-col">
      <PageTitle title="Settings" description="Manage your preferences and account" />
      <div className="overflow-hidden rounded-xl border border-border bg-card shadow-sm">
        {shownEntries(devMode).map(({ id, label, description, href, icon: Icon }) => (
          <Link
            key={id}
            to={href}
            data-testid={`settings-index-${id}`}
            className="flex items-center gap-3 border-b border-border px-4 py-3 last:border-b-0 hover:bg-muted/50"
          >
            <Icon aria-hidden className="size-5 shrink-0 text-primary" />
            <span className="min-w-0 flex-1">
              <span className="block text-sm font-medium text-foreground">{label}</span>
              <span className="block truncate text-xs text-muted-foreground">{description}</span>
            </span>
            <ChevronRight aria-hidden className="size-4 shrink-0 text-muted-foreground" />
          </Link>
        ))}
      </div>
    </PageFrame>
  );
}
