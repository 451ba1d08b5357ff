// The details page: one activity or area over a run of past days, weeks or months.
import { useMemo, useState } from "react";
import { Link, useSearchParams } from "react-router";
import { ArrowLeft, ChevronLeft, ChevronRight, ZoomIn, ZoomOut } from "lucide-react";
import type { GoalType } from "@front/core/api/types";
import { dataCache } from "@front/core/cache/DataCache";
import { ActivityIcon } from "@front/catalogue/icons/ActivityIcon";
import { parseIconValue } from "@front/catalogue/icons/iconValue";
import { DEFAULT_COLOR } from "@front/catalogue/palette";
import { Button } from "@front/ui/button";
import { PageFrame } from "@front/ui/PageFrame";
import {
  formatCompactDuration,
  formatDayMonthYear,
  localDateString,
  parseLocalDate,
  weekStartDay,
} from "@front/statistics/periods";
import { SegmentedControl } from "../navigator/SegmentedControl";
import { statisticsPreferences } from "../preferences";
import { usePullToRefresh } from "../usePullToRefresh";
import { readDetailsAddress } from "./address";
import { HistoryChart } from "./HistoryChart";
import {
  canZoomIn,
  canZoomOut,
  hiddenText,
  HISTORY_KINDS,
  newerWindow,
  olderWindow,
  shownPoints,
  summarize,
  windowForKind,
  zoomIn,
  zoomOut,
  type HistoryKind,
  type HistoryWindow,
} from "./historyRules";
import { LabeledSwitch } from "./LabeledSwitch";
import { useStatisticsHistory } from "./useStatisticsHistory";

const GOAL_BADGES: Record<GoalType, string> = { minimum: "Min goal", maximum: "Max goal", exact: "Exact goal" };

function writtenDate(text: string): string {
  const date = parseLocalDate(text);
  return date ? formatDayMonthYear(date) : text;
}

export function StatisticsDetails() {
  const [search] = useSearchParams();
  const address = useMemo(() => readDetailsAddress(search), [search]);
  const back = (
    <Link
      to={address.backTo}
      className="mb-4 inline-flex items-center gap-1 rounded text-sm text-muted-foreground outline-none hover:text-foreground focus-visible:ring-[3px] focus-visible:ring-primary/40"
    >
      <ArrowLeft className="size-4" aria-hidden /> Back
    </Link>
  );
  if (!address.valid) {
    return (
      <PageFrame>
        {back}
        <p className="py-12 text-center text-muted-foreground">
          Missing or invalid parameters. Go back and pick an item.
        </p>
      </PageFrame>
    );
  }
  return <DetailsBody address={address} back={back} />;
}

function DetailsBody({ address, back }: { address: ReturnType<typeof readDetailsAddress>; back: React.ReactNode }) {
  const weekStart = useMemo(() => weekStartDay(), []);
  const [view, setView] = useState<HistoryWindow>(() => windowForKind("day"));
  const [showTrend, setShowTrend] = useState(false);
  const [skipEmpty, setSkipEmpty] = useState(statisticsPreferences.hideLeadingEmpty);
  const [skipCurrent, setSkipCurrent] = useState(statisticsPreferences.hideCurrentPeriod);
  const { history, loading, failed } = useStatisticsHistory(address.type, address.id, view, weekStart);
  // Refreshes the shared data only; the chart comes straight from the service and stays.
  usePullToRefresh(dataCache.refreshAll);

  const item = history?.item;
  const name = item?.name ?? address.name ?? (address.type === "area" ? "Area" : "Activity");
  const icon = item ? item.icon : address.icon;
  const iconColor = item ? item.icon_color : address.iconColor;
  const color = item?.color ?? address.color ?? DEFAULT_COLOR;
  const all = history?.data_points ?? [];
  const shown = shownPoints(all, { skipCurrent, skipEmptyStart: skipEmpty }, localDateString(new Date()));
  const summary = summarize(shown.points);
  const first = shown.points[0];
  const last = shown.points[shown.points.length - 1];
  const range = first && last ? `${writtenDate(first.start_date)} — ${writtenDate(last.end_date)}` : "...";

  return (
    <PageFrame wide>
      {back}
      <div className="mb-6 flex flex-wrap items-center gap-3">
        {parseIconValue(icon).kind !== "none" ? (
          <ActivityIcon icon={icon} color={iconColor} place="list" size={24} />
        ) : (
          <span aria-hidden className="inline-block size-4 rounded-full" style={{ backgroundColor: color }} />
        )}
        <h1 className="text-2xl font-bold">
          <span data-testid="page-title">{name}</span>
          <span className="hidden text-base font-normal text-muted-foreground lg:inline"> — Trends and history</span>
        </h1>
        {history?.goal_type ? (
          <span data-testid="goal-badge" className="rounded-full border border-border px-2 py-0.5 text-xs font-medium">
            {GOAL_BADGES[history.goal_type]}
          </span>
        ) : null}
      </div>

      <div className="mb-4 flex flex-wrap items-center gap-3 rounded-lg border border-border bg-card p-3">
        <SegmentedControl
          label="Period kind"
          testId="history-kind"
          options={HISTORY_KINDS}
          value={view.kind}
          onChange={(kind: HistoryKind) => setView(windowForKind(kind))}
        />
        <div className="flex items-center gap-1">
          <Button
            variant="ghost"
            size="icon-sm"
            aria-label="Show older periods"
            title="Show older periods"
            disabled={loading}
            onClick={() => setView(olderWindow)}
          >
            <ChevronLeft />
          </Button>
          <span data-testid="history-range" className="min-w-52 text-center text-sm tabular-nums">
            {range}
          </span>
          <Button
            variant="ghost"
            size="icon-sm"
            aria-label="Show newer periods"
            title="Show newer periods"
            disabled={loading || view.offset === 0}
            onClick={() => setView(newerWindow)}
          >
            <ChevronRight />
          </Button>
        </div>
        <div className="flex items-center gap-1">
          <Button
            variant="ghost"
            size="icon-sm"
            aria-label="Zoom out"
            title="Zoom out (show more periods)"
            disabled={loading || !canZoomOut(view)}
            onClick={() => setView(zoomOut)}
          >
            <ZoomOut />
          </Button>
          <Button
            variant="ghost"
            size="icon-sm"
            aria-label="Zoom in"
            title="Zoom in (show fewer periods)"
            disabled={loading || !canZoomIn(view)}
            onClick={() => setView(zoomIn)}
          >
            <ZoomIn />
          </Button>
        </div>
        <div className="flex flex-wrap items-center gap-4 lg:ml-auto">
          <LabeledSwitch
            label="Show trend"
            title="Overlay a smoothed trend line on top of the actual values."
            checked={showTrend}
            onChange={setShowTrend}
            testId="switch-trend"
          />
          <LabeledSwitch
            label="Skip empty start"
            title="Hide empty periods at the start, before this item was tracked. Empty periods in between stay visible."
            checked={skipEmpty}
            testId="switch-skip-empty"
            onChange={(on) => {
              setSkipEmpty(on);
              statisticsPreferences.setHideLeadingEmpty(on);
            }}
          />
          <LabeledSwitch
            label="Skip current"
            title="Hide the current period, which is still in progress and would otherwise show a partial value."
            checked={skipCurrent}
            testId="switch-skip-current"
            onChange={(on) => {
              setSkipCurrent(on);
              statisticsPreferences.setHideCurrentPeriod(on);
            }}
          />
        </div>
      </div>

      <div data-testid="history-summary" className="mb-4 grid grid-cols-2 gap-3 md:grid-cols-4">
        {[
          ["Total", formatCompactDuration(summary.total)],
          ["Average", formatCompactDuration(summary.average)],
          ["Max", formatCompactDuration(summary.max)],
          ["Trend", summary.trend],
        ].map(([label, value]) => (
          <div key={label} className="rounded-lg border border-border bg-card p-3">
            <div className="text-xs text-muted-foreground">{label}</div>
            <div data-testid={`summary-${label.toLowerCase()}`} className="text-lg font-semibold tabular-nums">
              {value}
            </div>
          </div>
        ))}
      </div>

      <section aria-label="History chart" className="relative rounded-lg border border-border bg-card p-4">
        {shown.hidden > 0 ? (
          <p data-testid="hidden-count" className="mb-2 text-xs text-muted-foreground">
            {hiddenText(shown.hidden)}
          </p>
        ) : null}
        {failed ? (
          <p role="alert" className="py-16 text-center text-red-600 dark:text-red-400">
            Failed to load historical data
          </p>
        ) : !history ? (
          <p role="status" className="py-16 text-center text-muted-foreground">
            Loading historical data...
          </p>
        ) : shown.points.length === 0 ? (
          <div className="py-16 text-center">
            <p className="text-muted-foreground">No data for this period</p>
            {skipEmpty && all.length > 0 ? (
              <Button
                variant="outline"
                size="sm"
                className="mt-3"
                onClick={() => {
                  setSkipEmpty(false);
                  statisticsPreferences.setHideLeadingEmpty(false);
                }}
              >
                Show all {all.length} empty periods
              </Button>
            ) : null}
          </div>
        ) : (
          <HistoryChart points={shown.points} goalType={history.goal_type} color={color} showTrend={showTrend} />
        )}
        {loading && history ? (
          <div
            role="status"
            className="absolute inset-0 flex items-center justify-center rounded-lg bg-card/70 text-sm font-medium"
          >
            Loading...
          </div>
        ) : null}
      </section>
    </PageFrame>
  );
}
