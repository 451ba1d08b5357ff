// Where the pomodoro provider, its overlay and its sidebar button plug into the frame.
import { PomodoroProvider } from "@front/pomodoro/PomodoroProvider";
import { PomodoroSidebarButton as SidebarButton } from "@front/pomodoro/PomodoroSidebarButton";
import { PomodoroTimer } from "@front/pomodoro/PomodoroTimer";

export { PomodoroProvider };

/** The pomodoro timer overlay, above every page. */
export function PomodoroOverlay() {
  return <PomodoroTimer />;
}

/** The sidebar's pomodoro button, shown when the profile turns pomodoro on. */
export function PomodoroSidebarButton({ className }: { className?: string }) {
  return <SidebarButton className={className} />;
}
