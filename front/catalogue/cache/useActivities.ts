// The activities accessor screens use: the shared list plus changes that report with toasts.
import { useCallback, useEffect, useRef, useState } from "react";
import { useToast, type ToastContextValue } from "@front/ui/toast";
import { UNDO_TOAST_MS, undoButton } from "@front/ui/undo";
import { errorMessage, fieldErrorsOf, isSessionExpiredError } from "@front/core/api/errors";
import type { Activity, ActivityInput, DeleteActivityMode, ReorderActivityResult } from "@front/core/api/types";
import { tokenStore } from "@front/core/stores/TokenStore";
import { dataCache } from "@front/core/cache/DataCache";
import { useDataCache } from "@front/core/cache/useDataCache";

export const VISIBLE_REFETCH_AFTER_MS = 5000;

export interface ActivitiesAccessor {
  activities: Activity[];
  loadingActivities: boolean;
  isSyncing: boolean;
  addActivity(data: ActivityInput): Promise<Activity>;
  updateActivity(id: number, data: Partial<ActivityInput>): Promise<Activity>;
  deleteActivity(id: number, mode?: DeleteActivityMode): Promise<void>;
  reorderActivity(id: number, newParentId: number | null, newOrder: number): Promise<ReorderActivityResult>;
  refetchActivities(silent?: boolean, force?: boolean): Promise<void>;
}

/** Runs a change, toasting success, or a failure unless the form shows its field errors. */
export async function withToasts<T>(
  run: () => Promise<T>,
  showToast: ToastContextValue["showToast"],
  texts: {
    success?: (result: T) => string | null;
    failure: string | null;
    toastFieldErrors?: (fields: Record<string, unknown>) => boolean;
    /** The change is in the edit log: its toast offers "Undo". */
    undoable?: boolean;
  },
): Promise<T> {
  try {
    const result = await run();
    const message = texts.success?.(result);
    if (message && texts.undoable) showToast(message, "success", UNDO_TOAST_MS, undoButton(showToast));
    else if (message) showToast(message, "success");
    return result;
  } catch (error) {
    if (!isSessionExpiredError(error) && texts.failure !== null) {
      const fields = fieldErrorsOf(error);
      const toast = fields ? (texts.toastFieldErrors?.(fields) ?? false) : true;
      if (toast) showToast(errorMessage(error) ?? texts.failure, "error");
    }
    throw error;
  }
}

export function useActivities(): ActivitiesAccessor {
  const { showToast } = useToast();
  const activities = useDataCache((s) => s.activities);
  const loadingActivities = useDataCache((s) => s.isLoadingActivities);
  const [isSyncing, setSyncing] = useState(false);
  const lastRefetch = useRef(0);

  useEffect(() => {
    if (!tokenStore.getAccessToken()) return;
    dataCache.fetchActivities().catch((error: unknown) => {
      if (!isSessionExpiredError(error)) showToast(errorMessage(error) ?? "Failed to load activities", "error");
    });
  }, [showToast]);

  const refetchActivities = useCallback(async (silent = true, force = false) => {
    if (!tokenStore.getAccessToken()) return;
    if (!silent) setSyncing(true);
    try {
      lastRefetch.current = Date.now();
      await dataCache.fetchActivities(force);
    } catch (error) {
      console.error("Failed to refetch activities:", errorMessage(error));
    } finally {
      if (!silent) setSyncing(false);
    }
  }, []);

  useEffect(() => {
    const onVisible = () => {
      if (document.visibilityState !== "visible" || !tokenStore.getAccessToken()) return;
      const since = Math.max(lastRefetch.current, dataCache.getState().lastSyncAt);
      if (Date.now() - since > VISIBLE_REFETCH_AFTER_MS) void refetchActivities(false, false);
    };
    document.addEventListener("visibilitychange", onVisible);
    return () => document.removeEventListener("visibilitychange", onVisible);
  }, [refetchActivities]);

  return {
    activities,
    loadingActivities,
    isSyncing,
    refetchActivities,
    addActivity: (data) =>
      withToasts(() => dataCache.addActivity(data), showToast, {
        success: () => "Activity created",
        failure: "Failed to create activity",
      }),
    updateActivity: (id, data) =>
      withToasts(() => dataCache.updateActivity(id, data), showToast, {
        success: () => "Activity updated",
        failure: "Failed to update activity",
      }),
    deleteActivity: (id, mode = "check") =>
      withToasts(() => dataCache.deleteActivity(id, mode), showToast, {
        success: () => (mode === "soft" ? "Activity removed (history kept)" : "Activity deleted"),
        failure: "Failed to delete activity",
        toastFieldErrors: (fields) => !("time_entry_count" in fields),
        undoable: true,
      }),
    reorderActivity: (id, newParentId, newOrder) =>
      withToasts(() => dataCache.reorderActivity(id, newParentId, newOrder), showToast, {
        success: (r) => (r.rebalanced ? "Activity reordered (rebalanced)" : null),
        failure: "Failed to reorder activity",
      }),
  };
}
