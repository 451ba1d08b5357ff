// "/monthly": the goals of one month.
import { useState } from "react";
import { dataCache } from "@front/core/cache/DataCache";
import { addMonths, formatMonthLong, formatYear, localDateString } from "@front/statistics/periods";
import { DateBar, GoalViewLayout } from "./GoalViewLayout";
import { monthDays } from "./goalViewRules";
import { usePeriodActivities } from "./usePeriodActivities";

export function MonthlyView() {
  const [date, setDate] = useState(() => new Date());
  const text = localDateString(date);
  const { activities, loading, error } = usePeriodActivities(text, (d) => dataCache.read("getActivitiesByMonth", [d]));
  const today = new Date();
  const days = monthDays(date);
  return (
    <GoalViewLayout
      title="Monthly View"
      description="Review your monthly time allocation and progress"
      contentTestId="monthly-view-content"
      dateBar={
        <DateBar
          currentLabel="This Month"
          currentDisabled={date.getFullYear() === today.getFullYear() && date.getMonth() === today.getMonth()}
          onCurrent={() => setDate(new Date())}
          unit="month"
          onPrevious={() => setDate((d) => addMonths(d, -1))}
          onNext={() => setDate((d) => addMonths(d, 1))}
          title={formatMonthLong(date)}
          subtitle={formatYear(date)}
        />
      }
      loading={loading}
      error={error}
      activities={activities}
      emptyText="No activities scheduled for this month"
      field="monthlyGoalMinutes"
      distribution={{
        title: "Monthly Distribution",
        subtitle: `How your month is allocated (${days} days, ${24 * days} hours)`,
        periodMinutes: days * 1440,
        totalLabel: "Total Month",
        totalValue: `${24 * days}h`,
      }}
    />
  );
}
