// The selected day's working list: loaded through the data cache, replaced whenever the cache's
// list for the day changes, patched by edits, and kept live by the timeline's own channel.
import { useCallback, useEffect, useRef, useState } from "react";
import { isSessionExpiredError } from "@front/core/api/errors";
import type { TimeEntry } from "@front/core/api/types";
import { dataCache } from "@front/core/cache/DataCache";
import { useDataCache } from "@front/core/cache/useDataCache";
import { timelineEffect } from "@front/core/live/effects";
import { useLiveChannel } from "@front/core/live/useLiveChannel";
import { localDateString } from "@front/core/time/dates";
import { parseLocalDate } from "./dayItems";

export interface DayEntries {
  entries: TimeEntry[];
  /** The date the list belongs to, or null before the first answer. */
  loadedDate: string | null;
  loading: boolean;
  /** The day could not be loaded and nothing is known of it. */
  failed: boolean;
  setEntries: (update: (entries: TimeEntry[]) => TimeEntry[]) => void;
  /** Reads the day afresh from the service, dropping whatever the screen changed on its own. */
  reload(): void;
}

function load(date: string, force: boolean, label: string, onFailure?: () => void): void {
  dataCache.fetchTimeEntriesByDate(date, force).catch((error: unknown) => {
    if (isSessionExpiredError(error)) return;
    console.error(label, error);
    onFailure?.();
  });
}

export function useDayEntries(date: string): DayEntries {
  const cached = useDataCache((s) => s.timeEntriesByDate[date]);
  const fetchedAt = useDataCache((s) => s.timeEntriesFetchedAt[date]);
  const [list, setList] = useState<{ date: string | null; entries: TimeEntry[] }>(() => ({
    date: cached ? date : null,
    entries: cached ?? [],
  }));
  const [failedDate, setFailedDate] = useState<string | null>(null);
  const shownDate = useRef(list.date);
  shownDate.current = list.date;
  const requestedDate = useRef<string | null>(null);
  const stale = fetchedAt === undefined;

  // A new date loads the day (today always afresh); so does the cache dropping the day's fetch
  // time, which it does after every live change of the tracking.
  useEffect(() => {
    const fail = () => setFailedDate(date);
    if (requestedDate.current !== date) {
      requestedDate.current = date;
      setFailedDate(null);
      load(date, date === localDateString(), "Error fetching time entries:", fail);
    } else if (stale) {
      load(date, false, "Error fetching time entries:", fail);
    }
  }, [date, stale]);

  useEffect(() => {
    if (cached) setList({ date, entries: cached });
  }, [cached, date]);

  useEffect(() => {
    const onVisible = () => {
      if (document.visibilityState === "visible" && shownDate.current === date) {
        load(date, true, "Error refreshing time entries:");
      }
    };
    document.addEventListener("visibilitychange", onVisible);
    return () => document.removeEventListener("visibilitychange", onVisible);
  }, [date]);

  useLiveChannel({
    onMessage: (message) => {
      const day = parseLocalDate(date);
      if (!day) return;
      setList((current) =>
        current.date === date ? { date, entries: timelineEffect(current.entries, message, day) } : current,
      );
    },
  });

  const setEntries = useCallback(
    (update: (entries: TimeEntry[]) => TimeEntry[]) =>
      setList((current) => (current.date === date ? { date, entries: update(current.entries) } : current)),
    [date],
  );

  const reload = useCallback(() => load(date, true, "Error refreshing time entries:"), [date]);

  const showsDate = list.date === date;
  return {
    entries: showsDate ? list.entries : [],
    loadedDate: list.date,
    loading: !showsDate && failedDate !== date,
    failed: !showsDate && failedDate === date,
    setEntries,
    reload,
  };
}
