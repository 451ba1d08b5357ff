// Time of single entries as the history lists add it up, clipped to the day or period shown.
import type { TimeEntry } from "@front/core/api/types";
import type { TimeWindow } from "@front/core/time/calendar";

export type DurationEntry = Pick<TimeEntry, "start_time" | "end_time" | "duration" | "is_active" | "today_start_time">;

function instant(text: string | null | undefined): number {
  return text ? Date.parse(text) : Number.NaN;
}

/**
 * Whole seconds an entry counts at `now`. With a window only the part inside it counts, so an
 * entry from 23:00 to 01:00 gives one hour to each of the two days instead of two to the first.
 */
export function entryDurationSec(entry: DurationEntry, now: number, window?: TimeWindow): number {
  let start = instant(entry.today_start_time);
  if (Number.isNaN(start)) start = instant(entry.start_time);
  let end: number;
  if (entry.is_active) end = now;
  else if (entry.end_time) end = instant(entry.end_time);
  else if (typeof entry.duration === "number" && Number.isFinite(entry.duration)) {
    if (!window) return Math.max(0, Math.trunc(entry.duration * 60));
    end = start + entry.duration * 60_000;
  } else return 0;
  if (window) {
    start = Math.max(start, window.start);
    end = Math.min(end, window.end);
  }
  const seconds = Math.trunc((end - start) / 1000);
  return Number.isFinite(seconds) && seconds > 0 ? seconds : 0;
}

export interface ActivityGroup {
  activityId: number;
  activityName: string;
  activityIcon: string | null;
  activityIconColor: string;
  totalSec: number;
  count: number;
  isActive: boolean;
}

export const GROUP_FALLBACK_ICON_COLOR = "#6b7280";

export type GroupableEntry = DurationEntry &
  Pick<TimeEntry, "activity_id" | "activity_name" | "activity_icon" | "activity_icon_color">;

/** One group per activity in first-seen order, then largest total first (ties keep that order). */
export function groupByActivity(entries: readonly GroupableEntry[], now: number, window?: TimeWindow): ActivityGroup[] {
  const groups = new Map<number, ActivityGroup>();
  for (const entry of entries) {
    let group = groups.get(entry.activity_id);
    if (!group) {
      group = {
        activityId: entry.activity_id,
        activityName: entry.activity_name,
        activityIcon: entry.activity_icon,
        activityIconColor: entry.activity_icon_color || GROUP_FALLBACK_ICON_COLOR,
        totalSec: 0,
        count: 0,
        isActive: false,
      };
      groups.set(entry.activity_id, group);
    }
    group.totalSec += entryDurationSec(entry, now, window);
    group.count += 1;
    if (entry.is_active) group.isActive = true;
  }
  return [...groups.values()].sort((a, b) => b.totalSec - a.totalSec);
}

/** Whether any entry is running, so the totals that contain it must follow the clock. */
export function anyRunning(entries: readonly Pick<TimeEntry, "is_active">[]): boolean {
  return entries.some((e) => e.is_active);
}
