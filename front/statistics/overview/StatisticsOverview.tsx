// The statistics overview: one period's time by activity or area as a donut, a list and a tree.
import { useEffect, useMemo, useState } from "react";
import type { GroupBy, PercentageBase, StatisticsParams, StatisticsReport } from "@front/core/api/types";
import { useActivities } from "@front/catalogue/cache/useActivities";
import { useAreas } from "@front/catalogue/cache/useAreas";
import { dataCache } from "@front/core/cache/DataCache";
import { useAuth } from "@front/core/session/useAuth";
import { PageFrame } from "@front/ui/PageFrame";
import { PageTitle } from "@front/ui/PageTitle";
import {
  availableMinutes,
  buildActivityTree,
  flattenTree,
  formatCompactDuration,
  localDateString,
  PERIOD_KINDS,
  shareOfAvailable,
  weekStartDay,
  type PeriodKind,
} from "@front/statistics/periods";
import { Donut, type DonutSlice } from "../charts/Donut";
import { PeriodNavigator } from "../navigator/PeriodNavigator";
import { SegmentedControl } from "../navigator/SegmentedControl";
import { statisticsPreferences, type ActivityViewMode } from "../preferences";
import { usePullToRefresh } from "../usePullToRefresh";
import { CustomRangeControls } from "./CustomRangeControls";
import { GoalViewLinks } from "./GoalViewLinks";
import { GroupingChoice } from "./GroupingChoice";
import { StatisticsRow, type ListRow } from "./StatisticsList";
import { useStatisticsReport } from "./useStatisticsReport";

export function StatisticsOverview() {
  const { user } = useAuth();
  const useAreasOn = user?.use_areas ?? true;
  const weekStart = useMemo(() => weekStartDay(), []);
  const [kind, setKind] = useState<PeriodKind>("day");
  const [date, setDate] = useState(() => new Date());
  const [customStart, setCustomStart] = useState<Date | null>(null);
  const [customEnd, setCustomEnd] = useState<Date | null>(null);
  const [groupBy, setGroupBy] = useState<GroupBy>("activity");
  const [viewMode, setViewMode] = useState<ActivityViewMode>(statisticsPreferences.viewMode);
  const [base, setBase] = useState<PercentageBase>(statisticsPreferences.percentageBase);

  useEffect(() => {
    if (!useAreasOn && groupBy === "area") setGroupBy("activity");
  }, [useAreasOn, groupBy]);
  const grouping: GroupBy = useAreasOn ? groupBy : "activity";

  const params = useMemo<StatisticsParams | null>(() => {
    if (kind === "custom" && !(customStart && customEnd)) return null;
    return {
      groupBy: grouping,
      periodType: kind,
      ...(kind === "custom"
        ? { startDate: localDateString(customStart!), endDate: localDateString(customEnd!) }
        : { date: localDateString(date) }),
      weekStartDay: weekStart,
      ...(grouping === "area" ? { percentageBase: base } : {}),
    };
  }, [kind, customStart, customEnd, grouping, date, weekStart, base]);

  const { report, loading, fetched, failed } = useStatisticsReport(params);
  usePullToRefresh(dataCache.refreshAll);

  return (
    <PageFrame wide>
      <PageTitle
        title="Statistics"
        description={useAreasOn ? "Time breakdown by activity or area" : "Time breakdown by activity"}
        actions={useAreasOn ? <GroupingChoice value={grouping} onChange={setGroupBy} /> : null}
      />
      <GoalViewLinks />
      <PeriodNavigator
        kind={kind}
        kinds={PERIOD_KINDS}
        onKindChange={setKind}
        date={date}
        onDateChange={setDate}
        weekStartDay={weekStart}
        customControls={
          <CustomRangeControls
            start={customStart}
            end={customEnd}
            onStartChange={setCustomStart}
            onEndChange={setCustomEnd}
          />
        }
      />
      <div data-testid="statistics-content">
        {params === null ? (
          <p className="py-12 text-center text-muted-foreground">Select start and end dates to view statistics</p>
        ) : failed ? (
          <p role="alert" className="py-12 text-center text-red-600 dark:text-red-400">
            Failed to load statistics
          </p>
        ) : !report && (loading || !fetched) ? (
          <p role="status" className="py-12 text-center text-muted-foreground">
            Loading statistics…
          </p>
        ) : !report || report.items.length === 0 ? (
          <div className="py-12 text-center">
            <p className="font-medium">No data for this period</p>
            <p className="text-sm text-muted-foreground">Track some time to see statistics here</p>
          </div>
        ) : (
          <ReportView
            report={report}
            groupBy={grouping}
            viewMode={viewMode}
            onViewMode={(mode) => {
              setViewMode(mode);
              statisticsPreferences.setViewMode(mode);
            }}
            base={base}
            onBase={(next) => {
              setBase(next);
              statisticsPreferences.setPercentageBase(next);
            }}
          />
        )}
      </div>
    </PageFrame>
  );
}

function ReportView({
  report,
  groupBy,
  viewMode,
  onViewMode,
  base,
  onBase,
}: {
  report: StatisticsReport;
  groupBy: GroupBy;
  viewMode: ActivityViewMode;
  onViewMode(mode: ActivityViewMode): void;
  base: PercentageBase;
  onBase(base: PercentageBase): void;
}) {
  const { activities } = useActivities();
  const { areas } = useAreas();
  const [collapsed, setCollapsed] = useState<ReadonlySet<number>>(() => new Set());
  const available = availableMinutes(report.period);
  const share = shareOfAvailable(report.total_minutes, available);
  const slices = useMemo<DonutSlice[]>(
    () =>
      report.items.map((item, i) => ({
        key: `${item.id ?? "none"}-${i}`,
        name: item.name,
        value: item.minutes,
        color: item.color,
        gradient: item.gradient_colors,
      })),
    [report],
  );
  const tree = groupBy === "activity" && viewMode === "tree";
  const rows = useMemo<ListRow[]>(() => {
    if (!tree) {
      return report.items.map((item) => ({ ...item, ownMinutes: item.minutes }));
    }
    return flattenTree(buildActivityTree(report, activities, areas), collapsed).map((node) => ({
      id: node.id,
      name: node.name,
      minutes: node.totalMinutes,
      ownMinutes: node.minutes,
      percentage: node.percentage,
      color: node.color,
      gradient_colors: node.gradient_colors,
      icon: node.icon,
      icon_color: node.icon_color,
      depth: node.depth,
      hasChildren: node.hasChildren,
      collapsed: collapsed.has(node.id),
    }));
  }, [tree, report, activities, areas, collapsed]);
  const percentageOf = new Map(report.items.map((item, i) => [slices[i].key, item.percentage]));

  const toggle = (id: number) =>
    setCollapsed((current) => {
      const next = new Set(current);
      if (next.has(id)) next.delete(id);
      else next.add(id);
      return next;
    });

  return (
    <div className="grid gap-6 lg:grid-cols-2">
      <section aria-label="Summary and chart" className="rounded-lg border border-border bg-card p-4">
        <div data-testid="statistics-summary" className="text-center">
          <div className="text-sm text-muted-foreground">Total tracked</div>
          <div data-testid="total-tracked" className="text-3xl font-bold tabular-nums">
            {formatCompactDuration(report.total_minutes)}
          </div>
          {share !== null ? (
            <div data-testid="available-share" className="text-sm text-muted-foreground">
              {share}% of {formatCompactDuration(available)}
            </div>
          ) : null}
        </div>
        <Donut
          slices={slices}
          height={300}
          outerRadius={90}
          innerRadius={50}
          label={`Time by ${groupBy}`}
          describe={(slice) =>
            `${formatCompactDuration(slice.value)} (${(percentageOf.get(slice.key) ?? 0).toFixed(1)}%)`
          }
        />
      </section>
      <section aria-labelledby="statistics-list-title" className="rounded-lg border border-border bg-card p-4">
        <div className="mb-3 flex flex-wrap items-center justify-between gap-2">
          <h2 id="statistics-list-title" className="text-lg font-semibold">
            {groupBy === "activity" ? "Activities" : "Areas"}{" "}
            <span data-testid="row-count" className="text-sm font-normal text-muted-foreground">
              {rows.length}
            </span>
          </h2>
          {groupBy === "activity" ? (
            <SegmentedControl
              label="List view"
              testId="view-mode"
              options={[
                { value: "flat", label: "Flat" },
                { value: "tree", label: "Tree" },
              ]}
              value={viewMode}
              onChange={onViewMode}
            />
          ) : (
            <SegmentedControl
              label="Percentage base"
              testId="percentage-base"
              options={[
                { value: "assigned_only", label: "Assigned" },
                { value: "all_time", label: "All time" },
              ]}
              value={base}
              onChange={onBase}
            />
          )}
        </div>
        <ul className="space-y-1" data-testid="statistics-list">
          {rows.map((row, i) => (
            <StatisticsRow key={`${row.id ?? "none"}-${i}`} row={row} type={groupBy} tree={tree} onToggle={toggle} />
          ))}
        </ul>
      </section>
    </div>
  );
}
