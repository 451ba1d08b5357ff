import { Timer } from "lucide-react";
import { useAuth } from "@front/core/session/useAuth";
import { cn } from "@front/ui/cn";
import { Tooltip } from "@front/ui/tooltip";
import { usePomodoro } from "./PomodoroProvider";

/** After stopping a session from the timer or the mini bar, whose button goes away: back to the side bar. */
export function focusPomodoroButton(): void {
  document.querySelector<HTMLElement>('[data-slot="pomodoro-sidebar-button"]')?.focus();
}

/** The side bar's way into the timer, shown while the profile has the pomodoro switched on. */
export function PomodoroSidebarButton({ className }: { className?: string }) {
  const { user } = useAuth();
  const { isActive, togglePomodoro } = usePomodoro();
  if (!user?.pomodoro_enabled) return null;
  return (
    <Tooltip label="Pomodoro">
      <button
        type="button"
        aria-label="Pomodoro"
        data-slot="pomodoro-sidebar-button"
        data-active={isActive ? "true" : undefined}
        onClick={togglePomodoro}
        className={cn(
          className,
          isActive &&
            "bg-orange-500/10 text-orange-600 hover:bg-orange-500/15 hover:text-orange-600 dark:text-orange-400",
        )}
      >
        <Timer className="size-5" aria-hidden />
        {isActive && (
          <span className="absolute top-1 right-1 flex size-2">
            <span className="absolute inline-flex size-full animate-ping rounded-full bg-orange-500 opacity-75" />
            <span className="relative inline-flex size-2 rounded-full bg-orange-500" />
          </span>
        )}
      </button>
    </Tooltip>
  );
}
