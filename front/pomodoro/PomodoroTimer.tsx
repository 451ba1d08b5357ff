// The full-window pomodoro overlay above every page: Ready, the phase-change prompt, or the timer.
import { useEffect, useRef, type KeyboardEvent } from "react";
import { useAuth } from "@front/core/session/useAuth";
import { cn } from "@front/ui/cn";
import { overlayVisible } from "./display";
import { usePomodoro } from "./PomodoroProvider";
import { PromptScreen } from "./ui/PromptScreen";
import { ReadyScreen } from "./ui/ReadyScreen";
import { TimerScreen } from "./ui/TimerScreen";
import { SCREEN_BACKGROUND } from "./ui/theme";

const FOCUSABLE = 'button:not([disabled]), input:not([disabled]), [href], [tabindex]:not([tabindex="-1"])';

export function PomodoroTimer() {
  const { user } = useAuth();
  const p = usePomodoro();
  // A Ready screen left open when another device starts a session gives way to that session.
  const visible = overlayVisible(Boolean(user), p);
  const screen = !p.isActive ? "ready" : p.pendingTransition ? "prompt" : "timer";
  const root = useRef<HTMLDivElement>(null);

  useEffect(() => {
    if (!visible) return;
    const html = document.documentElement;
    const overflow = document.body.style.overflow;
    html.setAttribute("data-pomodoro", "true");
    document.body.style.overflow = "hidden";
    return () => {
      html.removeAttribute("data-pomodoro");
      document.body.style.overflow = overflow;
    };
  }, [visible]);

  // Each screen starts with the focus on its main control, so the keyboard user lands inside.
  useEffect(() => {
    if (!visible || screen === "prompt") return;
    root.current?.querySelector<HTMLElement>("[data-autofocus]")?.focus();
  }, [visible, screen]);

  if (!visible) return null;

  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    if (event.key === "Escape") {
      event.preventDefault();
      if (screen === "ready") p.closePomodoro();
      else if (screen === "prompt") p.cancelTransition();
      else p.minimize();
      return;
    }
    if (event.key !== "Tab" || !root.current) return;
    // Keep the keyboard inside the overlay: the page behind it is covered.
    const items = [...root.current.querySelectorAll<HTMLElement>(FOCUSABLE)];
    if (items.length === 0) return;
    const first = items[0];
    const last = items[items.length - 1];
    if (event.shiftKey && document.activeElement === first) {
      event.preventDefault();
      last.focus();
    } else if (!event.shiftKey && document.activeElement === last) {
      event.preventDefault();
      first.focus();
    }
  };

  return (
    <div
      ref={root}
      role="dialog"
      aria-modal="true"
      aria-label="Pomodoro"
      data-slot="pomodoro-overlay"
      data-screen={screen}
      data-phase={p.phase}
      onKeyDown={onKeyDown}
      className={cn(
        "fixed inset-0 z-50 flex flex-col text-neutral-900 dark:text-white",
        screen === "ready" ? SCREEN_BACKGROUND.ready : SCREEN_BACKGROUND[p.phase],
      )}
    >
      {screen === "ready" && <ReadyScreen />}
      {screen === "prompt" && p.pendingTransition && <PromptScreen next={p.pendingTransition} />}
      {screen === "timer" && <TimerScreen />}
    </div>
  );
}
