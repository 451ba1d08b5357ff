// Colours of the pomodoro screens: orange for focus, emerald for breaks.
import type { PomodoroPhase } from "../settings";

export const FOCUS_COLOR = "#f97316";
export const BREAK_COLOR = "#10b981";
export const PAUSED_COLOR = "#9ca3af";

export function phaseColor(phase: PomodoroPhase): string {
  return phase === "focus" ? FOCUS_COLOR : BREAK_COLOR;
}

export const SCREEN_BACKGROUND: Record<PomodoroPhase | "ready", string> = {
  ready: "bg-gradient-to-br from-orange-50 to-amber-100 dark:from-neutral-950 dark:to-neutral-900",
  focus: "bg-gradient-to-br from-orange-100 to-amber-100 dark:from-orange-950 dark:to-amber-950",
  short_break: "bg-gradient-to-br from-emerald-100 to-teal-100 dark:from-emerald-950 dark:to-teal-950",
  long_break: "bg-gradient-to-br from-emerald-100 to-teal-100 dark:from-emerald-950 dark:to-emerald-900",
};

/** A visible focus ring on the coloured backgrounds of the overlay. */
export const FOCUS_RING =
  "outline-none focus-visible:ring-[3px] focus-visible:ring-neutral-900/60 dark:focus-visible:ring-white/70";
