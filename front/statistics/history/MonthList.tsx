// The month mode: compact day sections, Monday-started week sections, or one group list.
import { useMemo } from "react";
import { useElapsedClock } from "@front/core/tracking/ElapsedClock";
import {
  daysOfMonth,
  daysWindow,
  formatDateRange,
  formatSecondsDuration,
  formatWeekdayWithDay,
  localDateString,
  weeksOfMonth,
} from "@front/statistics/periods";
import { DaySection } from "./DaySection";
import { daySeconds, distinctEntries, groupsIn } from "./entryCounting";
import { GroupRow, Rows, Section, TotalLine, GroupingControl } from "./rows";
import { requestableDates, useDaysEntries } from "./useDaysEntries";
import { useGroupMode } from "./useGroupMode";
import type { PeriodListProps } from "./WeekList";

export function MonthList({ first, onOpenDay, onOpenWeek }: PeriodListProps & { onOpenWeek(first: Date): void }) {
  const [grouping, setGrouping] = useGroupMode("monthly-group-mode");
  const today = new Date();
  const days = useMemo(() => daysOfMonth(first), [first]);
  const weeks = useMemo(() => weeksOfMonth(first), [first]);
  const dates = useMemo(() => requestableDates(days), [days]);
  const byDate = useDaysEntries(dates);
  const all = distinctEntries(dates.map((d) => byDate[d]));
  const now = useElapsedClock(all.some((e) => e.is_active));
  const total = days.reduce((sum, day) => sum + daySeconds(byDate[localDateString(day)] ?? [], day, now), 0);

  let body: React.ReactNode;
  if (grouping === "month") {
    const groups = groupsIn(all, now, daysWindow(days[0], days[days.length - 1]));
    const noneLoaded = dates.length > 0 && dates.every((d) => byDate[d] === undefined);
    body = (
      <Rows loading={noneLoaded} empty={groups.length === 0} emptyText="No entries this month">
        {groups.map((g) => (
          <GroupRow key={g.activityId} group={g} />
        ))}
      </Rows>
    );
  } else if (grouping === "week") {
    body = weeks.map((week) => {
      const weekDates = requestableDates([...days].filter((d) => d >= week.first && d <= week.last));
      const entries = distinctEntries(weekDates.map((d) => byDate[d]));
      const window = daysWindow(week.first, week.last);
      const groups = groupsIn(entries, now, window);
      const seconds = groups.reduce((sum, g) => sum + g.totalSec, 0);
      const noneLoaded = weekDates.length > 0 && weekDates.every((d) => byDate[d] === undefined);
      return (
        <Section
          key={localDateString(week.first)}
          testId={`history-week-${localDateString(week.first)}`}
          heading={formatDateRange(week.first, week.last)}
          total={seconds > 0 ? formatSecondsDuration(seconds) : "—"}
          action={{ title: "Open in week view", onClick: () => onOpenWeek(week.first) }}
        >
          <Rows loading={noneLoaded} empty={groups.length === 0} emptyText="No entries">
            {groups.map((g) => (
              <GroupRow key={g.activityId} group={g} />
            ))}
          </Rows>
        </Section>
      );
    });
  } else {
    body = days.map((day) => (
      <DaySection
        key={localDateString(day)}
        day={day}
        heading={formatWeekdayWithDay(day)}
        entries={byDate[localDateString(day)]}
        grouping={grouping}
        now={now}
        today={today}
        onOpenDay={onOpenDay}
      />
    ));
  }

  return (
    <div data-testid="history-month" className="flex flex-col gap-3">
      <TotalLine total={formatSecondsDuration(total)}>
        <GroupingControl values={["none", "day", "week", "month"] as const} value={grouping} onChange={setGrouping} />
      </TotalLine>
      {body}
    </div>
  );
}
