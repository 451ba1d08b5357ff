// Re-reads the running entry after the account's data was cleared elsewhere than the tracker.
import { useCallback } from "react";

export const TRACKING_REFRESH_EVENT = "orvella:refresh-current-tracking";

/**
 * Asks the tracking engine to re-read the running entry. It is told by a window event so the
 * profile does not depend on the engine being mounted.
 */
export function useRefreshCurrentTracking(): () => Promise<void> {
  return useCallback(async () => {
    window.dispatchEvent(new Event(TRACKING_REFRESH_EVENT));
  }, []);
}
