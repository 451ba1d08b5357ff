// A card section that opens from its header; the header is disabled while offline.
import { ChevronDown } from "lucide-react";
import { cn } from "@front/ui/cn";

export const OFFLINE_HINT = "Not available offline";

export function CollapsibleSection({
  title,
  subtitle,
  open,
  onToggle,
  online,
  icon,
  testId,
  children,
  className,
}: {
  title: string;
  subtitle?: string;
  open: boolean;
  onToggle(): void;
  online: boolean;
  icon?: React.ReactNode;
  testId?: string;
  children: React.ReactNode;
  className?: string;
}) {
  return (
    <div data-testid={testId} className={className}>
      <button
        type="button"
        aria-expanded={open}
        disabled={!online}
        title={online ? undefined : OFFLINE_HINT}
        onClick={onToggle}
        className="flex w-full items-center justify-between gap-3 text-left disabled:cursor-not-allowed disabled:opacity-50"
      >
        <span className="flex items-center gap-2">
          {icon}
          <span>
            <span className="block text-sm font-semibold text-foreground">{title}</span>
            {subtitle ? <span className="block text-xs text-muted-foreground">{subtitle}</span> : null}
          </span>
        </span>
        <span className="flex items-center gap-2">
          {!online ? <span className="text-xs text-muted-foreground">{OFFLINE_HINT}</span> : null}
          <ChevronDown
            aria-hidden
            className={cn("size-4 text-muted-foreground transition-transform", open && "rotate-180")}
          />
        </span>
      </button>
      {open ? <div className="mt-4">{children}</div> : null}
    </div>
  );
}

export function Card({ children, className, ...props }: React.ComponentProps<"section">) {
  return (
    <section
      className={cn("rounded-xl border border-border bg-card p-5 text-card-foreground shadow-sm", className)}
      {...props}
    >
      {children}
    </section>
  );
}
