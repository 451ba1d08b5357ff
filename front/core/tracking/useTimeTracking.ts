// What every screen reads of the running entry, and the one way to toggle an activity from a control.
import { createContext, useContext, type MutableRefObject } from "react";
import type { TrackingSlice } from "@front/core/live/effects";
import type { LiveMessage } from "@front/core/live/LiveChannel";

export type PomodoroMessageHandler = (message: LiveMessage) => void;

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
  onPomodoroMessage: MutableRefObject<PomodoroMessageHandler | null>;
}

export const TimeTrackingContext = createContext<TimeTrackingContextValue | null>(null);

export function useTimeTracking(): TimeTrackingContextValue {
  const context = useContext(TimeTrackingContext);
  if (!context) throw new Error("useTimeTracking must be used within a TimeTrackingProvider");
  return context;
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
