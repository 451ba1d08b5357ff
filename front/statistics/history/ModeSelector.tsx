// The choice of day, week, month or year: a tab row on wide screens, a round menu button on narrow ones.
import { DropdownMenu } from "radix-ui";
import { CalendarRange } from "lucide-react";
import { useMinWidth } from "@front/ui/useMediaQuery";
import { cn } from "@front/ui/cn";
import { HISTORY_MODES, MODE_LABELS, type HistoryMode } from "./historyState";

export function ModeSelector({ mode, onChange }: { mode: HistoryMode; onChange(mode: HistoryMode): void }) {
  const wide = useMinWidth(768);
  const label = MODE_LABELS[mode];
  if (!wide) {
    return (
      <DropdownMenu.Root>
        <DropdownMenu.Trigger asChild>
          <button
            type="button"
            aria-label={`Change time period (current: ${label})`}
            title={`Period: ${label}`}
            className="flex size-9 items-center justify-center rounded-full border border-border bg-card outline-none focus-visible:ring-[3px] focus-visible:ring-primary/40"
          >
            <CalendarRange className="size-4" aria-hidden />
          </button>
        </DropdownMenu.Trigger>
        <DropdownMenu.Portal>
          <DropdownMenu.Content
            align="end"
            className="z-50 min-w-32 rounded-md border border-border bg-popover p-1 text-sm text-popover-foreground shadow-md"
          >
            <DropdownMenu.RadioGroup value={mode} onValueChange={(v) => onChange(v as HistoryMode)}>
              {HISTORY_MODES.map((m) => (
                <DropdownMenu.RadioItem
                  key={m}
                  value={m}
                  className="cursor-pointer rounded-sm px-2 py-1.5 outline-none data-[highlighted]:bg-accent data-[state=checked]:font-semibold"
                >
                  {MODE_LABELS[m]}
                </DropdownMenu.RadioItem>
              ))}
            </DropdownMenu.RadioGroup>
          </DropdownMenu.Content>
        </DropdownMenu.Portal>
      </DropdownMenu.Root>
    );
  }
  const onKeyDown = (e: React.KeyboardEvent, index: number) => {
    const step = e.key === "ArrowRight" ? 1 : e.key === "ArrowLeft" ? -1 : 0;
    if (!step) return;
    e.preventDefault();
    const next = HISTORY_MODES[(index + step + HISTORY_MODES.length) % HISTORY_MODES.length];
    onChange(next);
    (e.currentTarget.parentElement?.querySelector(`[data-mode="${next}"]`) as HTMLElement | null)?.focus();
  };
  return (
    <div role="tablist" aria-label="Time period" className="inline-flex rounded-md border border-border bg-card p-0.5">
      {HISTORY_MODES.map((m, i) => (
        <button
          key={m}
          type="button"
          role="tab"
          data-mode={m}
          aria-selected={m === mode}
          tabIndex={m === mode ? 0 : -1}
          onClick={() => onChange(m)}
          onKeyDown={(e) => onKeyDown(e, i)}
          className={cn(
            "rounded px-3 py-1 text-sm font-medium outline-none transition-colors focus-visible:ring-[3px] focus-visible:ring-primary/40",
            m === mode ? "bg-foreground text-background" : "text-foreground hover:bg-muted",
          )}
        >
          {MODE_LABELS[m]}
        </button>
      ))}
    </div>
  );
}
