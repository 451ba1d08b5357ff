// The one running entry every screen shares, kept in step with the service by requests, the live
// channel, a 15-second poll and a re-read on visibility, with the offline journal as fallback.
import { useCallback, useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { apiClient } from "@front/core/api/ApiClient";
import { errorMessage, isSessionExpiredError } from "@front/core/api/errors";
import type { TimeEntry } from "@front/core/api/types";
import { dataCache } from "@front/core/cache/DataCache";
import { trackingEffect, type TrackingSlice } from "@front/core/live/effects";
import type { LiveMessage } from "@front/core/live/LiveChannel";
import { useLiveChannel } from "@front/core/live/useLiveChannel";
import { syncStatus } from "@front/core/offline/SyncStatus";
import { entryFromMirror, offlineTracking } from "@front/core/offline/tracking";
import { useAuth } from "@front/accounts/session/AuthProvider";
import { useIsForcedOffline, useIsOnline } from "@front/core/stores/ConnectivityState";
import { localDateString } from "@front/core/time/dates";
import { haptic } from "@front/ui/haptics";
import {
  TimeTrackingContext,
  type PomodoroMessageHandler,
  type TimeTrackingContextValue,
} from "@front/core/tracking/useTimeTracking";
import { afterNextPaint } from "./nextPaint";
import { incrementTrackingCount } from "@front/core/tracking/nudgeCounter";
import { acceptsResultFor, activitySnapshot, entryChanged, provisionalEntry } from "./provisional";

export const POLL_MS = 15_000;
export const CONFIRM_DELAY_MS = 500;

const SIGNED_OUT: TrackingSlice = { currentEntry: null, isLoading: false, error: null };

export function TimeTrackingProvider({ children }: { children: ReactNode }) {
  const { isAuthenticated, user } = useAuth();
  const userId = isAuthenticated && user ? user.id : null;
  const online = useIsOnline();
  const forcedOffline = useIsForcedOffline();

  const [slice, setSlice] = useState<TrackingSlice>(SIGNED_OUT);
  const [loadDone, setLoadDone] = useState(false);
  const latest = useRef(slice);
  latest.current = slice;
  const session = useRef(0);
  const mirrorHold = useRef(0);
  // The entry an offline start returned; the journal already mirrors it as a local segment.
  const locallyMirrored = useRef<TimeEntry | null>(null);
  const onPomodoroMessage = useRef<PomodoroMessageHandler | null>(null);

  // Initial load on sign-in; reset on sign-out. Late answers of an older session are dropped.
  useEffect(() => {
    const generation = ++session.current;
    if (!isAuthenticated || userId === null) {
      setSlice(SIGNED_OUT);
      setLoadDone(false);
      return;
    }
    setSlice((s) => ({ ...s, isLoading: true }));
    (async () => {
      let entry: TimeEntry | null;
      try {
        entry = await apiClient.getCurrentTracking();
      } catch {
        console.warn("TimeTracking: Failed to load current tracking (backend may not be running)");
        const mirror = await offlineTracking.readMirror(userId);
        entry = mirror ? entryFromMirror(mirror) : null;
      }
      if (generation !== session.current) return;
      setSlice({ currentEntry: entry, isLoading: false, error: null });
      setLoadDone(true);
    })();
  }, [isAuthenticated, userId]);

  // Mirror every change of the running entry once the first load is done.
  useEffect(() => {
    if (!loadDone || userId === null || mirrorHold.current > 0) return;
    if (slice.currentEntry !== null && slice.currentEntry === locallyMirrored.current) return;
    void offlineTracking.mirrorCurrentEntry(slice.currentEntry, userId);
  }, [slice.currentEntry, loadDone, userId]);

  // While an operation runs its local path reads the mirror first; the final state is mirrored after.
  // An offline operation has already written the journal's own mirror, which must stay as it is.
  const releaseMirror = useCallback(
    (remirror: boolean) => {
      mirrorHold.current = Math.max(0, mirrorHold.current - 1);
      const entry = latest.current.currentEntry;
      const journalOwnsIt = entry !== null && entry === locallyMirrored.current;
      if (remirror && mirrorHold.current === 0 && userId !== null && !journalOwnsIt) {
        void offlineTracking.mirrorCurrentEntry(entry, userId);
      }
    },
    [userId],
  );

  const startOrSwitch = useCallback(
    async (kind: "start" | "switch", activityId: number): Promise<void> => {
      const previous = latest.current.currentEntry;
      const snapshot = activitySnapshot(dataCache.getState().activities, activityId);
      const generation = session.current;
      let recordedOffline = false;
      mirrorHold.current++;
      setSlice((s) => ({ ...s, currentEntry: provisionalEntry(activityId, snapshot), isLoading: false, error: null }));
      haptic("medium");
      try {
        // The provisional entry is painted first; the request or journal write follows it.
        await afterNextPaint();
        const op = kind === "start" ? offlineTracking.trackStart : offlineTracking.trackSwitch;
        const result = await op(activityId, snapshot, userId);
        recordedOffline = result.offline;
        if (result.offline) locallyMirrored.current = result.entry;
        incrementTrackingCount(userId);
        if (generation !== session.current) return;
        setSlice((s) => (acceptsResultFor(s.currentEntry, activityId) ? { ...s, currentEntry: result.entry } : s));
        if (!result.offline) {
          setTimeout(() => {
            apiClient
              .getCurrentTracking()
              .then((entry) => {
                if (generation !== session.current) return;
                setSlice((s) => (acceptsResultFor(s.currentEntry, activityId) ? { ...s, currentEntry: entry } : s));
              })
              .catch(() => undefined);
          }, CONFIRM_DELAY_MS);
        }
      } catch (error) {
        if (isSessionExpiredError(error)) return;
        const message =
          errorMessage(error) ?? (kind === "start" ? "Failed to start tracking" : "Failed to switch tracking");
        setSlice((s) =>
          acceptsResultFor(s.currentEntry, activityId)
            ? { ...s, currentEntry: previous, isLoading: false, error: message }
            : s,
        );
        throw error;
      } finally {
        releaseMirror(!recordedOffline);
      }
    },
    [userId, releaseMirror],
  );

  const stopTracking = useCallback(async (): Promise<void> => {
    const previous = latest.current.currentEntry;
    let recordedOffline = false;
    mirrorHold.current++;
    setSlice((s) => ({ ...s, currentEntry: null, isLoading: false, error: null }));
    haptic("success");
    try {
      await afterNextPaint();
      recordedOffline = (await offlineTracking.trackStop(userId)).offline;
    } catch (error) {
      if (isSessionExpiredError(error)) return;
      const message = errorMessage(error) ?? "Failed to stop tracking";
      setSlice((s) => (s.currentEntry === null ? { ...s, currentEntry: previous, error: message } : s));
      throw error;
    } finally {
      releaseMirror(!recordedOffline);
    }
  }, [userId, releaseMirror]);

  const deleteTimeEntry = useCallback(async (entryId: number): Promise<void> => {
    try {
      await apiClient.deleteTimeEntry(entryId);
      setSlice((s) => (s.currentEntry?.id === entryId ? { ...s, currentEntry: null, error: null } : s));
    } catch (error) {
      if (isSessionExpiredError(error)) return;
      setSlice((s) => ({ ...s, error: errorMessage(error) ?? "Failed to delete time entry" }));
      throw error;
    }
  }, []);

  const refreshCurrentTracking = useCallback(async (): Promise<void> => {
    try {
      const entry = await apiClient.getCurrentTracking();
      setSlice((s) => ({ ...s, currentEntry: entry, error: null }));
    } catch (error) {
      if (isSessionExpiredError(error)) return;
      setSlice((s) => ({ ...s, error: errorMessage(error) ?? "Failed to refresh tracking state" }));
      throw error;
    }
  }, []);

  // Live messages: the effect table decides, side effects are applied once here.
  const onMessage = useCallback((message: LiveMessage) => {
    const effect = trackingEffect(latest.current, message);
    if (effect.pomodoro) {
      onPomodoroMessage.current?.(message);
      return;
    }
    if (effect.unknown) {
      console.warn("TimeTracking: Unknown WebSocket message type", message);
      return;
    }
    setSlice((s) => trackingEffect(s, message).state);
    if (effect.addTracked) dataCache.addTrackedTimeToActivity(effect.addTracked.activityId, effect.addTracked.seconds);
    if (effect.refresh) {
      dataCache.invalidateDateCache();
      dataCache.fetchActivities(true).catch(() => undefined);
    }
  }, []);

  const live = useLiveChannel({ enabled: isAuthenticated && !forcedOffline, onMessage });

  // Poll while something runs; only a change in one of five fields replaces the entry.
  const running = isAuthenticated && slice.currentEntry?.is_active === true;
  useEffect(() => {
    if (!running) return;
    const timer = setInterval(() => {
      apiClient
        .getCurrentTracking()
        .then((entry) => setSlice((s) => (entryChanged(s.currentEntry, entry) ? { ...s, currentEntry: entry } : s)))
        .catch(() => undefined);
    }, POLL_MS);
    return () => clearInterval(timer);
  }, [running]);

  // Re-read when the window becomes visible again.
  useEffect(() => {
    if (!isAuthenticated) return;
    const onVisible = () => {
      if (document.visibilityState !== "visible") return;
      dataCache.fetchTimeEntriesByDate(localDateString(), true).catch(() => undefined);
      apiClient
        .getCurrentTracking()
        .then((entry) => setSlice((s) => ({ ...s, currentEntry: entry, error: null })))
        .catch(() => undefined);
    };
    document.addEventListener("visibilitychange", onVisible);
    return () => document.removeEventListener("visibilitychange", onVisible);
  }, [isAuthenticated]);

  // Back online (and first online after sign-in): synchronise the offline journal.
  const syncGeneration = useRef(0);
  useEffect(() => {
    const generation = ++syncGeneration.current;
    if (!isAuthenticated || !online || userId === null) return;
    offlineTracking
      .syncOfflineJournal(userId)
      .then((result) => {
        if (generation !== syncGeneration.current || !result.synced) return;
        setSlice((s) => ({ ...s, currentEntry: result.currentEntry }));
      })
      .catch(() => undefined);
  }, [isAuthenticated, online, userId]);

  useEffect(() => {
    if (userId !== null) void syncStatus.refreshPending(userId);
  }, [userId]);

  const value = useMemo<TimeTrackingContextValue>(
    () => ({
      ...slice,
      isWebSocketConnected: isAuthenticated && live.isConnected,
      startTracking: (id) => startOrSwitch("start", id),
      switchTracking: (id) => startOrSwitch("switch", id),
      stopTracking,
      deleteTimeEntry,
      refreshCurrentTracking,
      clearError: () => setSlice((s) => ({ ...s, error: null })),
      refreshNotification: () => {},
      wsSend: live.send,
      onPomodoroMessage,
    }),
    [
      slice,
      isAuthenticated,
      live.isConnected,
      live.send,
      startOrSwitch,
      stopTracking,
      deleteTimeEntry,
      refreshCurrentTracking,
    ],
  );

  return <TimeTrackingContext.Provider value={value}>{children}</TimeTrackingContext.Provider>;
}
