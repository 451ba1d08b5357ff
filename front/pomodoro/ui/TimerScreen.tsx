import { useState } from "react";
import { Minimize2, Pause, Play, RotateCcw, SkipForward } from "lucide-react";
import { useAuth } from "@front/core/session/useAuth";
import { cn } from "@front/ui/cn";
import {
  isFlashing,
  PHASE_TITLES,
  phaseMinutes,
  ringFraction,
  sessionLine,
  sessionsPerSeries,
  timeText,
} from "../display";
import { focusPomodoroButton } from "../PomodoroSidebarButton";
import { usePomodoro } from "../PomodoroProvider";
import { ActivityChip } from "./ActivityChip";
import { ProgressRing } from "./ProgressRing";
import { iconButton, TopBar } from "./ReadyScreen";
import { SessionDots } from "./SessionDots";
import { FOCUS_RING, PAUSED_COLOR, phaseColor } from "./theme";
import { useTrackedActivity } from "./useTrackedActivity";

// Red digits with a strong glow, then a lighter red with a faint one, once a second.
const FLASH_STYLE = `@keyframes pomodoro-flash {
  0%, 49% { color: #ef4444; text-shadow: 0 0 24px rgba(239, 68, 68, 0.9); }
  50%, 100% { color: #f87171; text-shadow: 0 0 6px rgba(248, 113, 113, 0.35); }
}
[data-flashing="true"] { animation: pomodoro-flash 1s linear infinite; }`;

export function TimerScreen() {
  const p = usePomodoro();
  const { user } = useAuth();
  const { trackable } = useTrackedActivity();
  const [confirmStop, setConfirmStop] = useState(false);
  const focus = p.phase === "focus";
  const minutes = phaseMinutes(p.phase, p.sessionSettings, user);
  const flashing = isFlashing(p.remainingMs, p.isPaused);
  const extension = Math.round(p.extensionMs / 60_000);

  return (
    <>
      <TopBar title={PHASE_TITLES[p.phase]} emoji={focus ? "🍅" : "☕"}>
        <button
          type="button"
          aria-label="Minimize"
          title="Minimize"
          onClick={p.minimize}
          className={iconButton}
          data-autofocus
        >
          <Minimize2 className="size-5" aria-hidden />
        </button>
      </TopBar>
      <style>{FLASH_STYLE}</style>
      <div className="flex flex-1 flex-col items-center justify-center gap-5 px-4">
        <ProgressRing
          fraction={ringFraction(p.remainingMs, p.totalMs)}
          color={p.isPaused ? PAUSED_COLOR : phaseColor(p.phase)}
        >
          <span
            className={cn("font-mono text-6xl font-semibold tabular-nums", p.isPaused && "opacity-50")}
            data-slot="pomodoro-time"
            data-flashing={flashing ? "true" : undefined}
            role="timer"
          >
            {timeText(p.remainingMs)}
          </span>
          <span
            className="mt-1 text-sm font-medium text-neutral-700 dark:text-neutral-300"
            data-slot="pomodoro-phase-minutes"
          >
            {p.isPaused ? "Paused" : p.extensionMs > 0 ? `${minutes} + ${extension} min` : `${minutes} min`}
          </span>
        </ProgressRing>
        <ActivityChip
          showEmpty={false}
          canPick={trackable.length > 1}
          pickerTitle={`Switch ${focus ? "focus" : "break"} activity`}
          onPick={(id) => void (focus ? p.switchFocusActivity(id) : p.switchBreakActivity(id))}
        />
        <SessionDots
          sessionNumber={p.sessionNumber}
          phase={p.phase}
          count={sessionsPerSeries(p.sessionSettings, user)}
        />
        <p className="text-sm text-neutral-700 dark:text-neutral-300" data-slot="pomodoro-session">
          {sessionLine(p.sessionNumber, sessionsPerSeries(p.sessionSettings, user), p.seriesNumber)}
        </p>
        <div className="flex items-center gap-6">
          <button
            type="button"
            aria-label="Restart phase"
            title="Restart phase"
            onClick={p.restartPhase}
            className={roundButton}
          >
            <RotateCcw className="size-5" aria-hidden />
          </button>
          <button
            type="button"
            aria-label={p.isPaused ? "Resume" : "Pause"}
            title={p.isPaused ? "Resume" : "Pause"}
            onClick={p.isPaused ? p.resume : p.pause}
            className={cn(
              "flex size-20 items-center justify-center rounded-full text-white shadow-lg",
              focus ? "bg-orange-600 hover:bg-orange-700" : "bg-emerald-700 hover:bg-emerald-800",
              FOCUS_RING,
            )}
          >
            {p.isPaused ? (
              <Play className="ml-1 size-9 fill-current" aria-hidden />
            ) : (
              <Pause className="size-9 fill-current" aria-hidden />
            )}
          </button>
          <button
            type="button"
            aria-label="Skip to next"
            title="Skip to next"
            onClick={() => void p.skipToNext()}
            className={roundButton}
          >
            <SkipForward className="size-5" aria-hidden />
          </button>
        </div>
      </div>
      <div className="flex justify-center gap-3 pb-10">
        {confirmStop ? (
          <>
            <button type="button" onClick={() => setConfirmStop(false)} className={textButton}>
              Cancel
            </button>
            <button
              type="button"
              onClick={() => {
                p.exitPomodoro();
                focusPomodoroButton();
              }}
              className={`rounded-full bg-red-600 px-5 py-2 text-sm font-semibold text-white hover:bg-red-700 ${FOCUS_RING}`}
            >
              Stop session
            </button>
          </>
        ) : (
          <button type="button" onClick={() => setConfirmStop(true)} className={textButton}>
            Stop
          </button>
        )}
      </div>
    </>
  );
}

const roundButton = `flex size-12 items-center justify-center rounded-full bg-white/70 text-neutral-900 shadow-sm hover:bg-white dark:bg-white/10 dark:text-white dark:hover:bg-white/20 ${FOCUS_RING}`;
const textButton = `rounded-full px-5 py-2 text-sm font-medium text-neutral-800 hover:bg-black/5 dark:text-neutral-100 dark:hover:bg-white/10 ${FOCUS_RING}`;
