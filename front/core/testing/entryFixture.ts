// A running time entry as the service sends it, for tests that only care about ids and activity.
import type { TimeEntry } from "../api/types";

export function makeEntry(id: number, activityId: number, start = "2026-03-02T08:00:00.000Z"): TimeEntry {
  return {
    id,
    activity_id: activityId,
    activity_name: `A${activityId}`,
    activity_icon: null,
    activity_icon_color: null,
    start_time: start,
    end_time: null,
    duration: null,
    is_active: true,
    today_start_time: start,
    created_at: start,
    updated_at: start,
  };
}
