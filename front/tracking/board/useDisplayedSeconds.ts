// The seconds a tile or row shows, following the shared clock only while its activity runs.
import { useRef } from "react";
import type { TimeEntry } from "@front/core/api/types";
import { localDateString } from "@front/core/time/dates";
import { liveSecondsToday, useElapsedClock } from "../ElapsedClock";
import { initialCarry, stepCarry, type CarryState } from "../displaySeconds";

export function useDisplayedSeconds(
  base: number,
  runningEntry: TimeEntry | null,
  minimum: number,
  dropAtMidnight = false,
): number {
  const running = runningEntry !== null;
  const clock = useElapsedClock(running);
  const live = runningEntry ? liveSecondsToday(runningEntry, clock) : 0;
  const carry = useRef<CarryState>(initialCarry(base));
  const out = stepCarry(carry.current, {
    base,
    running,
    live,
    minimum,
    date: dropAtMidnight ? localDateString() : null,
  });
  carry.current = out.state;
  return out.displayed;
}
