import { cn } from "@front/ui/cn";
import { sessionDots } from "../display";
import type { PomodoroPhase } from "../settings";

/** One dot per session: done ones filled in the phase colour, the current one half-tinted with a ring. */
export function SessionDots({
  sessionNumber,
  phase,
  count,
  size = "md",
  idle = false,
}: {
  sessionNumber: number;
  phase: PomodoroPhase;
  count: number;
  size?: "sm" | "md";
  idle?: boolean;
}) {
  const dots = idle ? Array.from({ length: count }, () => "empty" as const) : sessionDots(sessionNumber, phase, count);
  const focus = phase === "focus";
  return (
    <div className={cn("flex items-center", size === "sm" ? "gap-1" : "gap-2")} data-slot="pomodoro-dots" aria-hidden>
      {dots.map((dot, i) => (
        <span
          key={i}
          data-dot={dot}
          className={cn(
            "rounded-full",
            size === "sm" ? "size-1.5" : "size-3",
            dot === "filled" && (focus ? "bg-orange-500" : "bg-emerald-500"),
            dot === "current" &&
              (focus ? "bg-orange-500/50 ring-2 ring-orange-500" : "bg-emerald-500/50 ring-2 ring-emerald-500"),
            dot === "empty" && "bg-neutral-400/60 dark:bg-neutral-500/60",
          )}
        />
      ))}
    </div>
  );
}
