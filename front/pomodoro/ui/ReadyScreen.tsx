import { Play, X } from "lucide-react";
import { useAuth } from "@front/core/session/useAuth";
import { useTimeTracking } from "@front/core/tracking/useTimeTracking";
import { profilePhaseMinutes, profileSessionsPerSeries } from "../display";
import { usePomodoro } from "../PomodoroProvider";
import { ActivityChip } from "./ActivityChip";
import { ProgressRing } from "./ProgressRing";
import { SessionDots } from "./SessionDots";
import { FOCUS_RING } from "./theme";
import { useTrackedActivity } from "./useTrackedActivity";

export function ReadyScreen() {
  const { user } = useAuth();
  const { closePomodoro, startPomodoro } = usePomodoro();
  const tracking = useTimeTracking();
  const { trackable } = useTrackedActivity();
  const focus = profilePhaseMinutes(user, "focus");

  const pick = (id: number) => {
    const run = tracking.currentEntry ? tracking.switchTracking(id) : tracking.startTracking(id);
    run.catch(() => undefined);
  };

  return (
    <>
      <TopBar title="Pomodoro" emoji="🍅">
        <button type="button" aria-label="Close" onClick={closePomodoro} className={iconButton}>
          <X className="size-5" aria-hidden />
        </button>
      </TopBar>
      <div className="flex flex-1 flex-col items-center justify-center gap-6 px-4">
        <ProgressRing fraction={0} color="#f97316">
          <span className="font-mono text-6xl font-semibold tabular-nums" data-slot="pomodoro-time">
            {String(focus).padStart(2, "0")}:00
          </span>
          <span className="mt-1 text-sm font-medium tracking-wide text-neutral-700 dark:text-neutral-300">Ready</span>
        </ProgressRing>
        <ActivityChip showEmpty canPick={trackable.length > 0} pickerTitle="Select focus activity" onPick={pick} />
        <SessionDots sessionNumber={1} phase="focus" count={profileSessionsPerSeries(user)} idle />
        <p className="flex items-center gap-2 text-sm text-neutral-700 dark:text-neutral-300">
          <span>{focus}min focus</span>
          <span aria-hidden>·</span>
          <span>{profilePhaseMinutes(user, "short_break")}min break</span>
          <span aria-hidden>·</span>
          <span>{profilePhaseMinutes(user, "long_break")}min long break</span>
        </p>
      </div>
      <div className="flex flex-col items-center gap-2 pb-10">
        <button
          type="button"
          onClick={startPomodoro}
          aria-label="Start focus session"
          className={`flex size-20 items-center justify-center rounded-full bg-orange-600 text-white shadow-lg hover:bg-orange-700 ${FOCUS_RING}`}
          data-autofocus
        >
          <Play className="ml-1 size-9 fill-current" aria-hidden />
        </button>
        <span id="pomodoro-start-label" className="text-sm font-medium text-neutral-800 dark:text-neutral-200">
          Start focus session
        </span>
      </div>
    </>
  );
}

export const iconButton = `flex size-10 items-center justify-center rounded-full text-neutral-800 hover:bg-black/5 dark:text-neutral-100 dark:hover:bg-white/10 ${FOCUS_RING}`;

export function TopBar({ title, emoji, children }: { title: string; emoji: string; children?: React.ReactNode }) {
  return (
    <div className="flex items-center justify-between px-5 py-4">
      <h2 className="flex items-center gap-2 text-lg font-semibold">
        <span aria-hidden>{emoji}</span>
        {title}
      </h2>
      {children}
    </div>
  );
}
