import type { Activity } from "@front/core/api/types";
import { useDataCache } from "@front/core/cache/useDataCache";
import { useTimeTracking } from "@front/core/tracking/useTimeTracking";

const selectActivities = (state: { activities: Activity[] }) => state.activities;

/** The catalogue, its trackable part and the activity being tracked now. */
export function useTrackedActivity() {
  const activities = useDataCache(selectActivities);
  const { currentEntry } = useTimeTracking();
  const trackedId = currentEntry?.activity_id ?? null;
  const tracked = trackedId === null ? null : (activities.find((a) => a.id === trackedId) ?? null);
  const trackable = activities.filter((a) => a.trackable);
  return { activities, trackable, trackedId, tracked };
}
