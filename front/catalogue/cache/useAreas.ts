// The areas accessor screens use: the shared list plus changes that report with toasts.
import { useEffect } from "react";
import { useToast } from "@front/ui/toast";
import { errorMessage, isSessionExpiredError } from "@front/core/api/errors";
import type { Area, AreaInput, ReorderAreaResult } from "@front/core/api/types";
import { tokenStore } from "@front/core/stores/TokenStore";
import { dataCache } from "@front/core/cache/DataCache";
import { useDataCache } from "@front/core/cache/useDataCache";
import { withToasts } from "./useActivities";

export interface AreasAccessor {
  areas: Area[];
  loadingAreas: boolean;
  addArea(data: AreaInput): Promise<Area>;
  updateArea(id: number, data: AreaInput): Promise<Area>;
  deleteArea(id: number): Promise<void>;
  reorderArea(id: number, newIndex: number): Promise<ReorderAreaResult>;
}

export function useAreas(): AreasAccessor {
  const { showToast } = useToast();
  const areas = useDataCache((s) => s.areas);
  const loadingAreas = useDataCache((s) => s.isLoadingAreas);

  useEffect(() => {
    if (!tokenStore.getAccessToken()) return;
    dataCache.fetchAreas().catch((error: unknown) => {
      if (!isSessionExpiredError(error)) showToast(errorMessage(error) ?? "Failed to load areas", "error");
    });
  }, [showToast]);

  return {
    areas,
    loadingAreas,
    addArea: (data) =>
      withToasts(() => dataCache.addArea(data), showToast, {
        success: () => "Area created",
        failure: "Failed to create area",
      }),
    updateArea: (id, data) =>
      withToasts(() => dataCache.updateArea(id, data), showToast, {
        success: () => "Area updated",
        failure: "Failed to update area",
      }),
    deleteArea: (id) =>
      withToasts(() => dataCache.deleteArea(id), showToast, {
        success: () => "Area deleted",
        failure: null,
        undoable: true,
      }),
    reorderArea: (id, newIndex) =>
      withToasts(() => dataCache.reorderArea(id, newIndex), showToast, {
        failure: "Failed to reorder area",
        toastFieldErrors: () => true,
      }),
  };
}
