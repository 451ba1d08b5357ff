// "/weekly": the goals of one week.
import { useMemo, useState } from "react";
import { dataCache } from "@front/core/cache/DataCache";
import {
  addDays,
  formatWeekRange,
  isoWeekNumber,
  localDateString,
  periodBounds,
  sameDay,
  weekStartDay,
} from "@front/statistics/periods";
import { DateBar, GoalViewLayout } from "./GoalViewLayout";
import { sundayWeekNumber } from "./goalViewRules";
import { usePeriodActivities } from "./usePeriodActivities";

export function WeeklyView() {
  const weekStart = useMemo(() => weekStartDay(), []);
  const [date, setDate] = useState(() => new Date());
  const text = localDateString(date);
  const { activities, loading, error } = usePeriodActivities(text, (d) =>
    dataCache.read("getActivitiesByWeek", [d, weekStart]),
  );
  const week = periodBounds("week", date, weekStart)!;
  const thisWeek = periodBounds("week", new Date(), weekStart)!;
  return (
    <GoalViewLayout
      title="Weekly View"
      description="Analyze your weekly time allocation and trends"
      contentTestId="weekly-view-content"
      dateBar={
        <DateBar
          currentLabel="This Week"
          currentDisabled={sameDay(week.first, thisWeek.first)}
          onCurrent={() => setDate(new Date())}
          unit="week"
          onPrevious={() => setDate((d) => addDays(d, -7))}
          onNext={() => setDate((d) => addDays(d, 7))}
          // Monday-started weeks are numbered the ISO way; Sunday-started ones count from the week of 1 January.
          title={`Week ${weekStart === 1 ? isoWeekNumber(week.first) : sundayWeekNumber(week.first)}`}
          subtitle={formatWeekRange(week.first, week.last)}
        />
      }
      loading={loading}
      error={error}
      activities={activities}
      emptyText="No activities scheduled for this week"
      field="weeklyGoalMinutes"
      distribution={{
        title: "Weekly Distribution",
        subtitle: "How your week is allocated (168 hours)",
        periodMinutes: 10080,
        totalLabel: "Total Week",
        totalValue: "168h",
      }}
    />
  );
}
