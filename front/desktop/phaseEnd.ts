// Which pomodoro changes are the end of a phase, and what the notification says.
import type { PomodoroPhase } from "@front/pomodoro/settings";

export interface PhaseView {
  isActive: boolean;
  phase: PomodoroPhase;
  sessionNumber: number;
  pendingTransition: PomodoroPhase | null;
}

/** The notification for the change from `before` to `after`, or null when no phase ended. */
export function phaseEndNotice(before: PhaseView, after: PhaseView): { title: string; body: string } | null {
  if (!before.isActive || !after.isActive) return null;
  // Either the session waits for the user to confirm the next phase, or it moved on by itself.
  const ended =
    (after.pendingTransition !== null && before.pendingTransition === null) ||
    (before.pendingTransition === null &&
      (after.phase !== before.phase || after.sessionNumber !== before.sessionNumber));
  if (!ended) return null;
  return before.phase === "focus"
    ? { title: "Focus time is over", body: "Time for a break." }
    : { title: "Break is over", body: "Time to focus again." };
}
