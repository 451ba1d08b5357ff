// "/daily": the goals of one day, following today across midnight until the user moves away.
import { useEffect, useState } from "react";
import { isSessionExpiredError } from "@front/core/api/errors";
import { dataCache } from "@front/core/cache/DataCache";
import { useDataCache } from "@front/core/cache/useDataCache";
import { formatLongDate, formatWeekdayLong, localDateString, sameDay } from "@front/statistics/periods";
import { usePullToRefresh } from "../usePullToRefresh";
import { DateBar, GoalViewLayout } from "./GoalViewLayout";
import { nextDay, previousDay, rollOver, type DayFollow } from "./goalViewRules";

export const ROLL_OVER_CHECK_MS = 10_000;

export function DailyView() {
  const [state, setState] = useState<DayFollow>(() => ({ date: new Date(), followToday: true }));
  const date = localDateString(state.date);
  const key = `date-${date}`;
  const activities = useDataCache((s) => s.activitiesByDate[date] ?? null);
  const loading = useDataCache((s) => Boolean(s.isLoadingDateData[key]));
  const fetched = useDataCache((s) => s.dateDataFetchedAt[key] !== undefined);
  const [error, setError] = useState<string | null>(null);
  usePullToRefresh(dataCache.refreshAll);

  useEffect(() => {
    const check = () => setState((s) => rollOver(s, new Date()));
    check();
    const timer = setInterval(check, ROLL_OVER_CHECK_MS);
    return () => clearInterval(timer);
  }, []);

  useEffect(() => {
    setError(null);
  }, [date]);

  useEffect(() => {
    if (fetched) return;
    let current = true;
    dataCache.fetchActivitiesByDate(date).catch((e: unknown) => {
      if (isSessionExpiredError(e)) return;
      console.error("Error fetching activities:", e);
      if (current) setError("Failed to load activities");
    });
    return () => {
      current = false;
    };
  }, [date, fetched]);

  const isToday = sameDay(state.date, new Date());
  return (
    <GoalViewLayout
      title="Daily View"
      description="Track your daily progress and time allocation"
      contentTestId="daily-view-content"
      dateBar={
        <DateBar
          currentLabel="Today"
          currentDisabled={isToday}
          onCurrent={() => setState({ date: new Date(), followToday: true })}
          unit="day"
          onPrevious={() => setState(previousDay)}
          onNext={() => setState((s) => nextDay(s, new Date()))}
          title={formatWeekdayLong(state.date)}
          subtitle={formatLongDate(state.date)}
        />
      }
      loading={loading && activities === null}
      error={error}
      activities={activities}
      emptyText="No activities scheduled for this day"
      field="dailyGoalMinutes"
      distribution={{
        title: "24-Hour Distribution",
        subtitle: "How your day is allocated",
        periodMinutes: 1440,
        totalLabel: "Total Day",
        totalValue: "24h",
      }}
    />
  );
}
