// The weekly and monthly lists, asked for afresh (not kept) and only when the date sent changes.
import { useEffect, useRef, useState } from "react";
import type { Activity } from "@front/core/api/types";
import { isSessionExpiredError } from "@front/core/api/errors";

export function usePeriodActivities(date: string, load: (date: string) => Promise<Activity[]>) {
  const [activities, setActivities] = useState<Activity[] | null>(null);
  const [loading, setLoading] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const lastFetched = useRef<string | null>(null);
  const loader = useRef(load);
  loader.current = load;

  useEffect(() => {
    if (lastFetched.current === date) return;
    lastFetched.current = date;
    setError(null);
    setLoading(true);
    loader.current(date).then(
      (list) => {
        if (lastFetched.current !== date) return;
        setActivities(list);
        setLoading(false);
      },
      (e: unknown) => {
        if (lastFetched.current !== date) return;
        setLoading(false);
        if (isSessionExpiredError(e)) return;
        console.error("Error fetching activities:", e);
        setError("Failed to load activities");
      },
    );
  }, [date]);

  return { activities, loading, error };
}
