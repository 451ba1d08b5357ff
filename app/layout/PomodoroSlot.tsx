// Where the pomodoro provider, its overlay and its sidebar button plug into the frame.
// Pass-through until the pomodoro screens land.
import type { ReactNode } from "react";

export function PomodoroProvider({ children }: { children: ReactNode }) {
  return <>{children}</>;
}

/** The pomodoro timer overlay; nothing until the pomodoro screens land. */
export function PomodoroOverlay() {
  return null;
}

/** The sidebar's pomodoro button, shown when the profile turns pomodoro on. */
export function PomodoroSidebarButton() {
  return null;
}
