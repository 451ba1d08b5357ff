import { formatRunningClock } from "@front/core/time/durations";
import type { TimeEntry } from "@front/core/api/types";
import { liveSecondsSinceStart, liveSecondsToday, useElapsedClock } from "@front/core/tracking/ElapsedClock";

/** "h:mm:ss" for a number of whole seconds. */
export const formatClock = formatRunningClock;

/** The running time of an entry, following the shared once-per-second clock. */
export function RunningTime({ entry, clampToToday = true }: { entry: TimeEntry; clampToToday?: boolean }) {
  const clock = useElapsedClock(entry.is_active);
  const seconds = clampToToday ? liveSecondsToday(entry, clock) : liveSecondsSinceStart(entry, clock);
  return (
    <span data-slot="running-time" className="font-mono tabular-nums">
      {formatClock(seconds)}
    </span>
  );
}
