import type { Activity } from "@front/core/api/types";

/** Trackable activities, most recent first, the rest in list order, filtered by name. */
export function promptActivities(activities: Activity[], recentIds: number[], search: string): Activity[] {
  const rank = new Map(recentIds.map((id, i) => [id, i]));
  const order = (a: Activity) => rank.get(a.id) ?? recentIds.length;
  const needle = search.toLowerCase();
  return activities
    .map((activity, index) => ({ activity, index }))
    .filter(({ activity }) => activity.trackable)
    .filter(({ activity }) => search.trim() === "" || activity.name.toLowerCase().includes(needle))
    .sort((a, b) => order(a.activity) - order(b.activity) || a.index - b.index)
    .map(({ activity }) => activity);
}
