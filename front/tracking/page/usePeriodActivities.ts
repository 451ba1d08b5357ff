// The activity list as the views get it for the chosen period: for week, month and year the
// statistics' minutes replace today's time and goals are widened to the period.
import { useEffect, useMemo, useRef, useState } from "react";
import type { Activity, TimeEntry } from "@front/core/api/types";
import { errorMessage } from "@front/core/api/errors";
import { dataCache } from "@front/core/cache/DataCache";
import { localDateString } from "@front/core/time/dates";
import { weekStartDay } from "@front/core/time/weekStart";
import { goalTargetForPeriod } from "@front/catalogue/goals/goals";
import { liveSecondsToday } from "@front/core/tracking/ElapsedClock";
import { activitiesForPeriod, minutesByActivity, type TrackPeriod } from "../periodData";

interface PeriodMinutes {
  minutes: Map<number, number>;
  /** The running activity and its live seconds when the report was read: the report holds them. */
  running: { activityId: number; liveSeconds: number } | null;
}

export function usePeriodActivities(activities: Activity[], period: TrackPeriod, currentEntry: TimeEntry | null) {
  const [data, setData] = useState<PeriodMinutes | null>(null);
  const [loading, setLoading] = useState(false);
  const entry = useRef(currentEntry);
  entry.current = currentEntry;

  useEffect(() => {
    if (period === "day") {
      setLoading(false);
      return;
    }
    let current = true;
    setLoading(true);
    dataCache
      .fetchStatistics(
        { groupBy: "activity", periodType: period, date: localDateString(), weekStartDay: weekStartDay() },
        true,
      )
      .then((report) => {
        if (!current || !report) return;
        const running = entry.current;
        setData({
          minutes: minutesByActivity(report.items),
          running: running
            ? { activityId: running.activity_id, liveSeconds: liveSecondsToday(running, Date.now()) }
            : null,
        });
      })
      .catch((error: unknown) => console.error("Failed to fetch period stats:", errorMessage(error) ?? error))
      .finally(() => {
        if (current) setLoading(false);
      });
    return () => {
      current = false;
    };
  }, [period, activities]);

  const adjusted = useMemo(
    () =>
      activitiesForPeriod(
        activities,
        period,
        data?.minutes ?? new Map(),
        data?.running ?? null,
        (goal, p, date) => goalTargetForPeriod(goal, p, date),
        new Date(),
      ),
    [activities, period, data],
  );
  return { activities: adjusted, loading: period !== "day" && loading };
}
