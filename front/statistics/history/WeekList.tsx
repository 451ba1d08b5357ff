// The week mode: the seven days with their entries or activity groups, or one group list.
import { useMemo } from "react";
import { useElapsedClock } from "@front/core/tracking/ElapsedClock";
import {
  daysOfWeek,
  daysWindow,
  formatSecondsDuration,
  formatWeekdayWithDate,
  localDateString,
} from "@front/statistics/periods";
import { DaySection } from "./DaySection";
import { daySeconds, distinctEntries, groupsIn } from "./entryCounting";
import { GroupRow, Rows, TotalLine, GroupingControl } from "./rows";
import { requestableDates, useDaysEntries } from "./useDaysEntries";
import { useGroupMode } from "./useGroupMode";

export interface PeriodListProps {
  /** The period's first day. */
  first: Date;
  onOpenDay(day: Date, entryId?: number): void;
}

export function WeekList({ first, onOpenDay }: PeriodListProps) {
  const [grouping, setGrouping] = useGroupMode("weekly-group-mode");
  const today = new Date();
  const days = useMemo(() => daysOfWeek(first), [first]);
  const dates = useMemo(() => requestableDates(days), [days]);
  const byDate = useDaysEntries(dates);
  const all = distinctEntries(dates.map((d) => byDate[d]));
  const now = useElapsedClock(all.some((e) => e.is_active));
  const total = days.reduce((sum, day) => sum + daySeconds(byDate[localDateString(day)] ?? [], day, now), 0);
  const allLoaded = dates.every((d) => byDate[d] !== undefined);
  const groups = grouping === "week" ? groupsIn(all, now, daysWindow(days[0], days[6])) : [];

  return (
    <div data-testid="history-week" className="flex flex-col gap-3">
      <TotalLine total={formatSecondsDuration(total)}>
        <GroupingControl values={["none", "day", "week"] as const} value={grouping} onChange={setGrouping} />
      </TotalLine>
      {grouping === "week" ? (
        <Rows loading={!allLoaded} empty={groups.length === 0} emptyText="No entries this week">
          {groups.map((g) => (
            <GroupRow key={g.activityId} group={g} />
          ))}
        </Rows>
      ) : (
        days.map((day) => (
          <DaySection
            key={localDateString(day)}
            day={day}
            heading={formatWeekdayWithDate(day)}
            entries={byDate[localDateString(day)]}
            grouping={grouping}
            now={now}
            today={today}
            onOpenDay={onOpenDay}
          />
        ))
      )}
    </div>
  );
}
