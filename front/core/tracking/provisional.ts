// Pure pieces of the tracking engine: the provisional entry, snapshots and the race guards.
import type { Activity, TimeEntry } from "@front/core/api/types";
import type { ActivitySnapshot } from "@front/core/offline/OfflineJournal";

/** The activity as shown at the moment of a request; unknown activities read "Tracking". */
export function activitySnapshot(activities: Activity[], activityId: number): ActivitySnapshot {
  const activity = activities.find((a) => a.id === activityId);
  return activity
    ? { name: activity.name, icon: activity.icon ?? null, icon_color: activity.icon_color ?? null }
    : { name: "Tracking", icon: null, icon_color: null };
}

/** The entry shown the instant a start or switch is tapped; id -1 marks it unconfirmed. */
export function provisionalEntry(activityId: number, snapshot: ActivitySnapshot, now: Date = new Date()): TimeEntry {
  const instant = now.toISOString();
  return {
    id: -1,
    activity_id: activityId,
    activity_name: snapshot.name,
    activity_icon: snapshot.icon,
    activity_icon_color: snapshot.icon_color,
    start_time: instant,
    end_time: null,
    duration: null,
    is_active: true,
    today_start_time: instant,
    created_at: instant,
    updated_at: instant,
  };
}

/** A start or switch result applies only while nothing else was chosen meanwhile. */
export function acceptsResultFor(current: TimeEntry | null, activityId: number): boolean {
  return current === null || current.activity_id === activityId;
}

/** Whether a polled entry differs from the held one in any field that matters. */
export function entryChanged(held: TimeEntry | null, polled: TimeEntry | null): boolean {
  if (held === null || polled === null) return held !== polled;
  return (
    held.id !== polled.id ||
    held.is_active !== polled.is_active ||
    held.activity_id !== polled.activity_id ||
    held.start_time !== polled.start_time ||
    held.end_time !== polled.end_time
  );
}
