import type { TimeEntry } from "@front/core/api/types";
import { liveSecondsSinceStart, liveSecondsToday, useElapsedClock } from "@front/core/tracking/ElapsedClock";

/** "h:mm:ss" for a number of whole seconds. */
export function formatClock(seconds: number): string {
  const h = Math.floor(seconds / 3600);
  const m = Math.floor((seconds % 3600) / 60);
  const s = seconds % 60;
  return `${h}:${String(m).padStart(2, "0")}:${String(s).padStart(2, "0")}`;
}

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
