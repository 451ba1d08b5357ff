// The year mode: the service's totals per week, per month or for the whole year.
import { useEffect, useMemo } from "react";
import { isSessionExpiredError } from "@front/core/api/errors";
import type { StatisticsParams, StatisticsReport } from "@front/core/api/types";
import { dataCache, statisticsKey } from "@front/core/cache/DataCache";
import { useDataCache } from "@front/core/cache/useDataCache";
import {
  formatDateRange,
  formatFractionalMinutes,
  formatMonthLong,
  isCurrentPeriod,
  localDateString,
  monthsOfYear,
  weeksOfYear,
} from "@front/statistics/periods";
import { ItemRow, Rows, Section, TotalLine, GroupingControl } from "./rows";
import { useGroupMode } from "./useGroupMode";

interface Period {
  params: StatisticsParams;
  first: Date;
  last: Date;
}

function reportRows(report: StatisticsReport | undefined, emptyText: string) {
  return (
    <Rows loading={!report} empty={(report?.items.length ?? 0) === 0} emptyText={emptyText}>
      {report?.items.map((item, i) => (
        <ItemRow
          key={item.id ?? `n${i}`}
          name={item.name}
          icon={item.icon}
          color={item.icon_color}
          minutes={item.minutes}
        />
      ))}
    </Rows>
  );
}

export function YearList({
  year,
  weekStartDay,
  onOpenMonth,
}: {
  year: number;
  weekStartDay: number;
  onOpenMonth(first: Date): void;
}) {
  const [grouping, setGrouping] = useGroupMode("yearly-group-mode");
  const today = new Date();
  const monthKey = today.getMonth();
  const periods = useMemo((): Period[] => {
    const params = (periodType: StatisticsParams["periodType"], date: Date): StatisticsParams => ({
      groupBy: "activity",
      periodType,
      date: localDateString(date),
      weekStartDay,
    });
    if (grouping === "week") {
      return weeksOfYear(year, weekStartDay).map((w) => ({
        params: params("week", w.first),
        first: w.first,
        last: w.last,
      }));
    }
    if (grouping === "month") {
      return monthsOfYear(year).map((m) => ({
        params: params("month", m),
        first: m,
        last: new Date(m.getFullYear(), m.getMonth() + 1, 0),
      }));
    }
    return [
      { params: params("year", new Date(year, 0, 1)), first: new Date(year, 0, 1), last: new Date(year, 11, 31) },
    ];
    // The month of today decides how many periods the current year has.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [grouping, year, weekStartDay, monthKey]);

  const keys = periods.map((p) => statisticsKey(p.params));
  const reports = useDataCache((s) => keys.map((k) => s.statisticsCache[k]));
  const firstStale = useDataCache((s) => keys.length > 0 && s.statisticsFetchedAt[keys[0]] === undefined);

  useEffect(() => {
    for (const period of periods) {
      dataCache.fetchStatistics(period.params).catch((error: unknown) => {
        if (!isSessionExpiredError(error)) console.error("Failed to load statistics:", error);
      });
    }
    // Requested again for another year, grouping or number of periods, or once the cache drops the first report.
  }, [periods, firstStale]);

  const totalMinutes = reports.reduce((sum, r) => sum + (r?.total_minutes ?? 0), 0);

  let body: React.ReactNode;
  if (grouping === "year") {
    body = reportRows(reports[0], "No data this year");
  } else {
    body = [...periods.keys()].map((i) => {
      const period = periods[i];
      const report = reports[i];
      const isWeek = grouping === "week";
      const current = isCurrentPeriod(isWeek ? "week" : "month", period.first, weekStartDay, today);
      return (
        <Section
          key={keys[i]}
          testId={`history-${grouping}-${localDateString(period.first)}`}
          heading={isWeek ? formatDateRange(period.first, period.last) : formatMonthLong(period.first)}
          badge={current ? "Current" : null}
          total={report && report.total_minutes > 0 ? formatFractionalMinutes(report.total_minutes) : "—"}
          action={isWeek ? null : { title: "Open in month view", onClick: () => onOpenMonth(period.first) }}
        >
          {reportRows(report, "No data")}
        </Section>
      );
    });
  }

  return (
    <div data-testid="history-year" className="flex flex-col gap-3">
      <TotalLine total={formatFractionalMinutes(totalMinutes)}>
        <GroupingControl values={["week", "month", "year"] as const} value={grouping} onChange={setGrouping} />
      </TotalLine>
      {body}
    </div>
  );
}
