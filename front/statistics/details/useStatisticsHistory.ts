// Loads one item's history afresh from the service (not kept), keeping the last answer while
// the next one loads and ignoring answers that arrive after the user moved on.
import { useEffect, useState } from "react";
import type { GroupBy, StatisticsHistory } from "@front/core/api/types";
import { isSessionExpiredError } from "@front/core/api/errors";
import { dataCache } from "@front/core/cache/DataCache";
import type { HistoryWindow } from "./historyRules";

export interface HistoryState {
  history: StatisticsHistory | null;
  loading: boolean;
  failed: boolean;
}

export function useStatisticsHistory(
  type: GroupBy | null,
  id: number,
  window: HistoryWindow,
  weekStartDay: number,
): HistoryState {
  const [state, setState] = useState<HistoryState>({ history: null, loading: false, failed: false });
  const { kind, count, offset } = window;

  useEffect(() => {
    if (!type || !Number.isFinite(id)) return;
    let current = true;
    setState((s) => ({ ...s, loading: true, failed: false }));
    dataCache
      .read("getStatisticsHistory", [{ itemType: type, itemId: id, periodType: kind, count, offset, weekStartDay }])
      .then((history) => {
        if (current) setState({ history, loading: false, failed: false });
      })
      .catch((error: unknown) => {
        if (!current) return;
        if (isSessionExpiredError(error)) {
          setState((s) => ({ ...s, loading: false }));
          return;
        }
        console.error("Error fetching history:", error);
        setState((s) => ({ ...s, loading: false, failed: true }));
      });
    return () => {
      current = false;
    };
  }, [type, id, kind, count, offset, weekStartDay]);

  return state;
}
