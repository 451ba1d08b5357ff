// Reads one statistics report through the shared cache and asks again when it goes stale.
import { useEffect, useState } from "react";
import type { StatisticsParams, StatisticsReport } from "@front/core/api/types";
import { isSessionExpiredError } from "@front/core/api/errors";
import { dataCache, statisticsKey } from "@front/core/cache/DataCache";
import { useDataCache } from "@front/core/cache/useDataCache";

export interface ReportState {
  report: StatisticsReport | null;
  loading: boolean;
  fetched: boolean;
  failed: boolean;
}

export function useStatisticsReport(params: StatisticsParams | null): ReportState {
  const key = params ? statisticsKey(params) : null;
  const report = useDataCache((s) => (key ? (s.statisticsCache[key] ?? null) : null));
  const loading = useDataCache((s) => (key ? Boolean(s.isLoadingStatistics[key]) : false));
  // Live tracking changes drop the fetch time, which asks for the report again.
  const fetched = useDataCache((s) => (key ? s.statisticsFetchedAt[key] !== undefined : false));
  const [failedKey, setFailedKey] = useState<string | null>(null);
  const paramsJson = params ? JSON.stringify(params) : null;

  useEffect(() => {
    if (!paramsJson || fetched) return;
    let cancelled = false;
    setFailedKey(null);
    dataCache.fetchStatistics(JSON.parse(paramsJson) as StatisticsParams).catch((error: unknown) => {
      if (isSessionExpiredError(error)) return;
      console.error("Error fetching statistics:", error);
      if (!cancelled) setFailedKey(key);
    });
    return () => {
      cancelled = true;
    };
  }, [paramsJson, fetched, key]);

  return { report, loading, fetched, failed: failedKey !== null };
}
