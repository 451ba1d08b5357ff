// Re-reads the running entry after the account's data was cleared from the profile.
import { useTimeTracking } from "@front/tracking/TimeTrackingProvider";

export function useRefreshCurrentTracking(): () => Promise<void> {
  return useTimeTracking().refreshCurrentTracking;
}
