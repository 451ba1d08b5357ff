// The cached entries of several days for the week and month lists. Days up to today are asked
// of the data cache, again whenever it drops a day's fetch time; later days never are.
import { useEffect } from "react";
import { isSessionExpiredError } from "@front/core/api/errors";
import type { TimeEntry } from "@front/core/api/types";
import { dataCache } from "@front/core/cache/DataCache";
import { useDataCache } from "@front/core/cache/useDataCache";
import { localDateString } from "@front/statistics/periods";

export function requestableDates(days: readonly Date[], today: Date = new Date()): string[] {
  const last = localDateString(today);
  return days.map((d) => localDateString(d)).filter((d) => d <= last);
}

/** Each requested day's entries, or undefined while it has not been loaded. */
export function useDaysEntries(dates: readonly string[]): Record<string, TimeEntry[] | undefined> {
  const byDate = useDataCache((s) => Object.fromEntries(dates.map((d) => [d, s.timeEntriesByDate[d]])));
  const staleKey = useDataCache((s) => dates.filter((d) => s.timeEntriesFetchedAt[d] === undefined).join(","));

  useEffect(() => {
    if (!staleKey) return;
    for (const date of staleKey.split(",")) {
      dataCache.fetchTimeEntriesByDate(date).catch((error: unknown) => {
        if (!isSessionExpiredError(error)) console.error("Error fetching time entries:", error);
      });
    }
  }, [staleKey]);

  return byDate;
}
