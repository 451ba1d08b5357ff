// Where the pomodoro suggestion card sits on the tracking page.
export function PomodoroNudgeSlot() {
  return null;
}
