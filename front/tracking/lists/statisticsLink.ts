import type { Activity } from "@front/core/api/types";
import { detailsHref } from "@front/statistics/details/address";

/** The statistics details of one activity, returning to `from` (path and query). */
export function statisticsDetailsPath(
  activity: Pick<Activity, "id" | "name" | "icon" | "icon_color">,
  from: string,
): string {
  return detailsHref({
    type: "activity",
    id: activity.id,
    name: activity.name,
    icon: activity.icon,
    iconColor: activity.icon_color,
    from,
  });
}
