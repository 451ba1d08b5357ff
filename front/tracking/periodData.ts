// Hands the views each activity's time and goal for the chosen period: the statistics' minutes
// minus the running entry's live part (the views add that themselves), goals widened to the period.
import type { Activity, ActivityGoal } from "@front/core/api/types";
import { toTrackedTime } from "./displaySeconds";

export type TrackPeriod = "day" | "week" | "month" | "year";

export type PeriodTarget = (goal: ActivityGoal, period: Exclude<TrackPeriod, "day">, date: Date) => number | null;

/** Seconds handed to the views for a period total of `minutes`, `live` of which run now. */
export function periodSeconds(minutes: number | undefined, live: number): number {
  return Math.max(0, Math.round((minutes ?? 0) * 60) - live);
}

export function activitiesForPeriod(
  activities: readonly Activity[],
  period: TrackPeriod,
  minutesById: ReadonlyMap<number, number>,
  running: { activityId: number; liveSeconds: number } | null,
  targetOverPeriod: PeriodTarget,
  today: Date,
): Activity[] {
  if (period === "day") return activities as Activity[];
  return activities.map((activity) => {
    const live = running?.activityId === activity.id ? running.liveSeconds : 0;
    const seconds = periodSeconds(minutesById.get(activity.id), live);
    const target = activity.goal ? targetOverPeriod(activity.goal, period, today) : null;
    const goal: ActivityGoal | null =
      activity.goal && target !== null
        ? { goalType: activity.goal.goalType, targetMinutes: target, periodType: "daily" }
        : null;
    return { ...activity, todayTrackedTime: toTrackedTime(seconds), goal };
  });
}

/** id → minutes from a statistics report grouped by activity. */
export function minutesByActivity(items: readonly { id: number | null; minutes: number }[]): Map<number, number> {
  const map = new Map<number, number>();
  for (const item of items) if (item.id !== null) map.set(item.id, (map.get(item.id) ?? 0) + item.minutes);
  return map;
}
