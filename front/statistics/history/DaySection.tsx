import type { TimeEntry } from "@front/core/api/types";
import { daysWindow, formatSecondsDuration, localDateString, sameDay } from "@front/statistics/periods";
import { countingStart, daySeconds, groupsIn, secondsIn } from "./entryCounting";
import { EntryRow, GroupRow, Rows, Section } from "./rows";

export interface DaySectionProps {
  day: Date;
  heading: string;
  /** The day's entries, undefined while not loaded. */
  entries: TimeEntry[] | undefined;
  grouping: "none" | "day";
  now: number;
  today: Date;
  onOpenDay(day: Date, entryId?: number): void;
}

/** One day of the week or month list: its entries, or its activity groups. */
export function DaySection({ day, heading, entries, grouping, now, today, onOpenDay }: DaySectionProps) {
  const future = localDateString(day) > localDateString(today);
  const list = future ? [] : entries;
  const window = daysWindow(day);
  const seconds = list ? daySeconds(list, day, now) : 0;
  const rows = !list
    ? null
    : grouping === "day"
      ? groupsIn(list, now, window).map((g) => <GroupRow key={g.activityId} group={g} />)
      : [...list]
          .sort((a, b) => countingStart(a) - countingStart(b))
          .map((e) => (
            <EntryRow key={e.id} entry={e} seconds={secondsIn(e, now, window)} onOpen={() => onOpenDay(day, e.id)} />
          ));
  return (
    <Section
      testId={`history-day-${localDateString(day)}`}
      heading={heading}
      badge={sameDay(day, today) ? "Today" : null}
      total={seconds > 0 ? formatSecondsDuration(seconds) : "—"}
      action={{ title: "Open in day view", onClick: () => onOpenDay(day) }}
    >
      <Rows loading={!list} empty={(list?.length ?? 0) === 0} emptyText="No entries">
        {rows}
      </Rows>
    </Section>
  );
}
