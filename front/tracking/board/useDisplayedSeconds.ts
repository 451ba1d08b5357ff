// The seconds a tile or row shows, following the shared clock only while its activity runs.
import { useRef, type RefObject } from "react";
import type { TimeEntry } from "@front/core/api/types";
import { localDateString } from "@front/core/time/dates";
import { liveSecondsToday, useElapsedClockWriter } from "@front/core/tracking/ElapsedClock";
import { initialCarry, stepCarry, type CarryState } from "../displaySeconds";
import { formatShortClock } from "../timeFormats";

/** How a display takes the ticks that need no redraw: those whose `key` equals the drawn one's. */
export interface SecondsWriter {
  key(seconds: number): number;
  write(seconds: number): void;
}

export function useDisplayedSeconds(
  base: number,
  runningEntry: TimeEntry | null,
  minimum: number,
  dropAtMidnight = false,
  writer?: SecondsWriter,
): number {
  const running = runningEntry !== null;
  const carry = useRef<CarryState>(initialCarry(base));
  // What the next redraw would show at `instant`, from the carry of the last one.
  const at = (instant: number) =>
    carry.current.base + carry.current.carried + (runningEntry ? liveSecondsToday(runningEntry, instant) : 0);
  const clock = useElapsedClockWriter(
    running,
    (instant) => (writer ? writer.key(at(instant)) : at(instant)),
    (instant) => {
      if (!writer || !runningEntry) return;
      // A tick shown without a render moves the carry on as a render would, so that a stop carries
      // the run's whole time and not only the time up to the last redraw.
      carry.current = { ...carry.current, lastLive: liveSecondsToday(runningEntry, instant) };
      writer.write(at(instant));
    },
  );
  const live = runningEntry ? liveSecondsToday(runningEntry, clock) : 0;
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

/**
 * A tile redraws when its minute changes (goal colours and fill follow minutes) or its time first
 * appears; in between, the seconds go straight into its attribute and the time's text node.
 */
export function tileSecondsWriter(
  tile: RefObject<HTMLElement | null>,
  time: RefObject<HTMLElement | null>,
): SecondsWriter {
  return {
    key: (seconds) => (seconds > 0 ? Math.floor(seconds / 60) : -1),
    write(seconds) {
      tile.current?.setAttribute("data-tracked-seconds", String(seconds));
      writeTileTime(time.current, seconds);
    },
  };
}

/**
 * The time's text, replaced whole. React leaves the element's children to this: WebKit keeps its
 * display link running for some frames after a text node's data changes, but not after the text
 * is replaced, which in a window left open all day is most of its wakeups.
 */
export function writeTileTime(time: HTMLElement | null, seconds: number): void {
  if (time) time.textContent = formatShortClock(seconds);
}
