// The minimised timer as a pill for the top of the tracking board; pressing it restores the overlay.
import { useEffect, useState } from "react";
import { ActivityIcon } from "@front/catalogue/icons/ActivityIcon";
import { useAuth } from "@front/core/session/useAuth";
import { cn } from "@front/ui/cn";
import { profilePhaseMinutes, profileSessionsPerSeries, timeText } from "./display";
import { focusPomodoroButton } from "./PomodoroSidebarButton";
import { usePomodoro } from "./PomodoroProvider";
import { SessionDots } from "./ui/SessionDots";
import { FOCUS_RING } from "./ui/theme";
import { useTrackedActivity } from "./ui/useTrackedActivity";

const FALLBACK_NAMES = { focus: "Focus", long_break: "Long break", short_break: "Break" } as const;

export function PomodoroMiniBar({ className }: { className?: string }) {
  const p = usePomodoro();
  const { user } = useAuth();
  const { tracked } = useTrackedActivity();
  const [askStop, setAskStop] = useState(false);
  const shown = p.isActive && p.isMinimized;
  // The stop question is withdrawn whenever the bar comes back.
  useEffect(() => {
    if (shown) setAskStop(false);
  }, [shown]);
  if (!shown) return null;

  const focus = p.phase === "focus";
  const extension = Math.round(p.extensionMs / 60_000);
  const divider = <span className="h-4 w-px bg-current opacity-30" aria-hidden />;
  return (
    <div
      data-slot="pomodoro-mini-bar"
      className={cn(
        "flex w-fit max-w-full items-center gap-1 rounded-full pr-1 text-sm font-medium",
        focus
          ? "bg-orange-100 text-orange-900 dark:bg-orange-950 dark:text-orange-100"
          : "bg-emerald-100 text-emerald-900 dark:bg-emerald-950 dark:text-emerald-100",
        className,
      )}
    >
      <button
        type="button"
        onClick={p.restore}
        title="Open Pomodoro timer"
        className={cn("flex min-w-0 flex-1 items-center gap-2 rounded-full py-1.5 pr-2 pl-3", FOCUS_RING)}
      >
        <span aria-hidden>{focus ? "🍅" : "☕"}</span>
        {tracked && <ActivityIcon icon={tracked.icon} color={tracked.icon_color} place="list" size={16} />}
        <span className="max-w-[100px] truncate">{tracked ? tracked.name : FALLBACK_NAMES[p.phase]}</span>
        {divider}
        <SessionDots sessionNumber={p.sessionNumber} phase={p.phase} count={profileSessionsPerSeries(user)} size="sm" />
        {divider}
        <span className="font-mono tabular-nums" data-slot="pomodoro-time">
          {timeText(p.remainingMs)}
        </span>
        {p.isPaused && <span aria-label="Paused">||</span>}
        {p.extensionMs > 0 && (
          <span className="text-xs opacity-80">
            {profilePhaseMinutes(user, p.phase)}+{extension}m
          </span>
        )}
      </button>
      {askStop ? (
        <>
          <button
            type="button"
            onClick={() => setAskStop(false)}
            className={cn("rounded-full px-2 py-1 text-xs hover:bg-black/5", FOCUS_RING)}
          >
            No
          </button>
          <button
            type="button"
            onClick={() => {
              p.exitPomodoro();
              focusPomodoroButton();
            }}
            className={cn(
              "rounded-full bg-red-600 px-2 py-1 text-xs font-semibold text-white hover:bg-red-700",
              FOCUS_RING,
            )}
          >
            Stop
          </button>
        </>
      ) : (
        <button
          type="button"
          aria-label="Stop Pomodoro"
          title="Stop Pomodoro"
          onClick={() => setAskStop(true)}
          className={cn(
            "flex size-7 items-center justify-center rounded-full hover:bg-black/5 dark:hover:bg-white/10",
            FOCUS_RING,
          )}
        >
          <span className="size-2.5 rounded-[2px] bg-current" aria-hidden />
        </button>
      )}
    </div>
  );
}
