// Creates the tracking store for the signed-in user and opens the live channel that feeds it.
import { useEffect, useMemo, useState, type ReactNode } from "react";
import { useLiveChannel } from "@front/core/live/useLiveChannel";
import { useAuth } from "@front/core/session/useAuth";
import { useIsForcedOffline, useIsOnline } from "@front/core/stores/ConnectivityState";
import { TrackingStore } from "@front/core/tracking/TrackingStore";
import { TimeTrackingContext, type TimeTrackingLink } from "@front/core/tracking/useTimeTracking";
import { haptic } from "@front/ui/haptics";

export { CONFIRM_DELAY_MS, POLL_MS } from "@front/core/tracking/TrackingStore";

export function TimeTrackingProvider({ children }: { children: ReactNode }) {
  const { isAuthenticated, user } = useAuth();
  const userId = isAuthenticated && user ? user.id : null;
  const online = useIsOnline();
  const forcedOffline = useIsForcedOffline();
  const [store] = useState(() => new TrackingStore({ feel: haptic }));

  useEffect(() => () => store.dispose(), [store]);
  useEffect(() => store.setContext(userId, online), [store, userId, online]);

  const live = useLiveChannel({ enabled: isAuthenticated && !forcedOffline, onMessage: store.applyLiveMessage });
  const value = useMemo<TimeTrackingLink>(
    () => ({ store, isConnected: isAuthenticated && live.isConnected, send: live.send }),
    [store, isAuthenticated, live.isConnected, live.send],
  );
  return <TimeTrackingContext.Provider value={value}>{children}</TimeTrackingContext.Provider>;
}
