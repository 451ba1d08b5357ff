// The activities the tray offers to switch to: the selector's likely and recent ones, in its
// order, without the running one, eight at most.
import type { Activity } from "@front/core/api/types";
import { eligible, recentTabChoices, type Suggestions } from "@front/catalogue/selector/choices";

export const TRAY_CHOICES = 8;

export function trayChoices(activities: Activity[], suggestions: Suggestions, runningId: number | null): Activity[] {
  const suggested = new Set([...suggestions.next, ...suggestions.aroundNow, ...suggestions.recent]);
  const candidates = eligible(
    activities.filter((a) => a.id !== runningId),
    true,
  );
  return recentTabChoices(candidates, suggestions, runningId, "")
    .map((choice) => choice.activity)
    .filter((activity) => suggested.has(activity.id))
    .slice(0, TRAY_CHOICES);
}
