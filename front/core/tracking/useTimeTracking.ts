// What every screen reads of the running entry, and the one way to toggle an activity from a control.
import { createContext, useContext, useMemo, useSyncExternalStore } from "react";
import type { TrackingSlice } from "@front/core/live/effects";
import type { PomodoroMessageHandler, TrackingStore } from "./TrackingStore";

export interface TimeTrackingState extends TrackingSlice {
  isWebSocketConnected: boolean;
}

export interface TimeTrackingContextValue extends TimeTrackingState {
  startTracking(activityId: number): Promise<void>;
  switchTracking(activityId: number): Promise<void>;
  stopTracking(): Promise<void>;
  deleteTimeEntry(entryId: number): Promise<void>;
  refreshCurrentTracking(): Promise<void>;
  clearError(): void;
  refreshNotification(): void;
  wsSend(message: Record<string, unknown>): void;
  /** The pomodoro's handler for its own live messages; null unregisters. */
  setPomodoroHandler(handler: PomodoroMessageHandler | null): void;
}

/** What the provider shares: the store, and the live channel it opened for it. */
export interface TimeTrackingLink {
  store: TrackingStore;
  isConnected: boolean;
  send(message: Record<string, unknown>): void;
}

export const TimeTrackingContext = createContext<TimeTrackingLink | null>(null);

const noop = () => {};

export function useTimeTracking(): TimeTrackingContextValue {
  const link = useContext(TimeTrackingContext);
  if (!link) throw new Error("useTimeTracking must be used within a TimeTrackingProvider");
  const { store, isConnected, send } = link;
  const state = useSyncExternalStore(store.subscribe, store.getState);
  return useMemo<TimeTrackingContextValue>(
    () => ({
      ...state,
      isWebSocketConnected: isConnected,
      startTracking: store.startTracking,
      switchTracking: store.switchTracking,
      stopTracking: store.stopTracking,
      deleteTimeEntry: store.deleteTimeEntry,
      refreshCurrentTracking: store.refreshCurrentTracking,
      clearError: store.clearError,
      refreshNotification: noop,
      wsSend: send,
      setPomodoroHandler: store.setPomodoroHandler,
    }),
    [state, store, isConnected, send],
  );
}

/** The caller pattern of every activity control: toggle, switch or start. */
export async function toggleActivity(
  tracking: Pick<TimeTrackingContextValue, "currentEntry" | "startTracking" | "switchTracking" | "stopTracking">,
  activity: { id: number; trackable: boolean },
): Promise<void> {
  if (!activity.trackable) return;
  try {
    if (tracking.currentEntry?.activity_id === activity.id) await tracking.stopTracking();
    else if (tracking.currentEntry) await tracking.switchTracking(activity.id);
    else await tracking.startTracking(activity.id);
  } catch (error) {
    console.error("Failed to update tracking:", error);
  }
}
