// Keeps the tracking page's data fresh: a date check every minute, a reload whenever the running
// entry disappears, and a reload when the window gains focus.
import { useEffect, useRef } from "react";
import type { TimeEntry } from "@front/core/api/types";
import { localDateString } from "@front/core/time/dates";

export const DATE_CHECK_MS = 60_000;

export function useTrackFreshness(
  currentEntry: TimeEntry | null,
  refetchActivities: (silent?: boolean, force?: boolean) => Promise<void>,
  refreshCurrentTracking: () => Promise<void>,
) {
  const calls = useRef({ refetchActivities, refreshCurrentTracking });
  calls.current = { refetchActivities, refreshCurrentTracking };

  useEffect(() => {
    let date = localDateString();
    const timer = setInterval(() => {
      const today = localDateString();
      if (today === date) return;
      date = today;
      void calls.current.refetchActivities(true);
      calls.current.refreshCurrentTracking().catch(() => undefined);
    }, DATE_CHECK_MS);
    return () => clearInterval(timer);
  }, []);

  // Whatever stopped it, the stopped time must arrive in the activity list.
  const previous = useRef(currentEntry);
  useEffect(() => {
    if (previous.current !== null && currentEntry === null) void calls.current.refetchActivities(true, true);
    previous.current = currentEntry;
  }, [currentEntry]);

  useEffect(() => {
    const onFocus = () => {
      void calls.current.refetchActivities(true);
      calls.current.refreshCurrentTracking().catch(() => undefined);
    };
    window.addEventListener("focus", onFocus);
    return () => window.removeEventListener("focus", onFocus);
  }, []);
}
