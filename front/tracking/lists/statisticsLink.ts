import type { Activity } from "@front/core/api/types";

/** The statistics details of one activity, returning to `from` (path and query). */
export function statisticsDetailsPath(
  activity: Pick<Activity, "id" | "name" | "icon" | "icon_color">,
  from: string,
): string {
  const query = new URLSearchParams({ type: "activity", id: String(activity.id), name: activity.name });
  if (activity.icon) query.set("icon", activity.icon);
  if (activity.icon_color) query.set("iconColor", activity.icon_color);
  query.set("from", from);
  return `/statistics/details?${query.toString()}`;
}
