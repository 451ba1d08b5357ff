// Posts a desktop notification when a pomodoro phase ends, for a user who is not looking at the
// window.
import { useEffect, useRef } from "react";
import { usePomodoro } from "@front/pomodoro/PomodoroProvider";
import { desktopNotify } from "./desktopNotify";
import { type PhaseView, phaseEndNotice } from "./phaseEnd";

export function PhaseEndNotifier() {
  const { isActive, phase, sessionNumber, pendingTransition } = usePomodoro();
  const previous = useRef<PhaseView | null>(null);

  useEffect(() => {
    const now: PhaseView = { isActive, phase, sessionNumber, pendingTransition };
    const before = previous.current;
    previous.current = now;
    if (!before) return;
    const notice = phaseEndNotice(before, now);
    if (notice) desktopNotify(notice.title, notice.body);
  }, [isActive, phase, sessionNumber, pendingTransition]);

  return null;
}
