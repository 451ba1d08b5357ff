// How the history lists count entries: each day or period counts only its own part of an entry.
import type { TimeEntry } from "@front/core/api/types";
import {
  daysWindow,
  entryDurationSec,
  groupByActivity,
  type ActivityGroup,
  type TimeWindow,
} from "@front/statistics/periods";

/**
 * The service's `today_start_time` marks where a running entry counts for today; inside an
 * explicit window the entry's own start is the right one, or a running entry begun yesterday
 * would count nothing for yesterday.
 */
function inWindow(entry: TimeEntry): TimeEntry {
  return entry.today_start_time === null ? entry : { ...entry, today_start_time: null };
}

export function secondsIn(entry: TimeEntry, now: number, window: TimeWindow): number {
  return entryDurationSec(inWindow(entry), now, window);
}

export function daySeconds(entries: readonly TimeEntry[], day: Date, now: number): number {
  const window = daysWindow(day);
  return entries.reduce((sum, e) => sum + secondsIn(e, now, window), 0);
}

export function groupsIn(entries: readonly TimeEntry[], now: number, window: TimeWindow): ActivityGroup[] {
  return groupByActivity(entries.map(inWindow), now, window);
}

/** The entries of several days once each, in the days' order. */
export function distinctEntries(lists: readonly (readonly TimeEntry[] | undefined)[]): TimeEntry[] {
  const seen = new Set<number>();
  const out: TimeEntry[] = [];
  for (const list of lists) {
    for (const entry of list ?? []) {
      if (seen.has(entry.id)) continue;
      seen.add(entry.id);
      out.push(entry);
    }
  }
  return out;
}

/** The counting start of an entry, by which a day's rows are ordered. */
export function countingStart(entry: TimeEntry): number {
  return Date.parse(entry.today_start_time ?? entry.start_time);
}
