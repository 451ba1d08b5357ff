// The details line chart: tracked values with achievement dots, the goal line and its green zone,
// and an optional Gaussian trend.
import { useMemo } from "react";
import { Area, CartesianGrid, ComposedChart, Line, ResponsiveContainer, Tooltip, XAxis, YAxis } from "recharts";
import type { GoalType, HistoryDataPoint } from "@front/core/api/types";
import { formatCompactDuration, formatDateRange, parseLocalDate } from "@front/statistics/periods";
import { chartCeiling, drawsGoals, gaussianTrend, goalAchieved, goalZone, valueTicks } from "./historyRules";

export const GOAL_MET = "#22c55e";
export const GOAL_MISSED = "#ef4444";
const GOAL_AMBER = "#f59e0b";

interface Row {
  label: string;
  start: string;
  end: string;
  minutes: number;
  goal: number | null;
  zone: [number, number] | null;
  low: number | null;
  high: number | null;
  trend: number;
  achieved: boolean | null;
}

const GOAL_NAMES: Record<GoalType, string> = { minimum: "Minimum", maximum: "Maximum", exact: "Exact" };

export function HistoryChart({
  points,
  goalType,
  color,
  showTrend,
}: {
  points: readonly HistoryDataPoint[];
  goalType: GoalType | null;
  color: string;
  showTrend: boolean;
}) {
  const goalsOn = drawsGoals(goalType, points);
  const ceiling = goalsOn ? chartCeiling(goalType!, points) : null;
  const rows = useMemo<Row[]>(() => {
    const trend = gaussianTrend(points.map((p) => p.minutes));
    return points.map((p, i) => {
      const goal = typeof p.goal_minutes === "number" ? p.goal_minutes : null;
      const zone = goalsOn && goal !== null ? goalZone(goalType!, goal, ceiling!) : null;
      return {
        label: p.period_label,
        start: p.start_date,
        end: p.end_date,
        minutes: p.minutes,
        goal,
        zone,
        low: goalType === "exact" && zone ? zone[0] : null,
        high: goalType === "exact" && zone ? zone[1] : null,
        trend: trend[i],
        achieved: goal !== null ? goalAchieved(goalType, p.minutes, goal) : null,
      };
    });
  }, [points, goalType, goalsOn, ceiling]);
  const exact = goalType === "exact";
  const largest = Math.max(0, ...points.map((p) => p.minutes), ...(showTrend ? rows.map((r) => r.trend) : []));
  const ticks = ceiling !== null ? valueTicks(ceiling, false) : valueTicks(largest, true);
  const top = ceiling ?? ticks[ticks.length - 1];

  return (
    <div className="text-muted-foreground" data-testid="history-chart">
      <ResponsiveContainer width="100%" height={320}>
        <ComposedChart data={rows} margin={{ top: 12, right: 16, bottom: 4, left: 4 }} accessibilityLayer={false}>
          <CartesianGrid strokeDasharray="3 3" stroke="currentColor" strokeOpacity={0.2} />
          <XAxis
            dataKey="label"
            interval="preserveStartEnd"
            tick={{ fill: "currentColor", fontSize: 12 }}
            stroke="currentColor"
          />
          <YAxis
            domain={[0, top]}
            ticks={ticks}
            tickFormatter={(v: number) => formatCompactDuration(v)}
            tick={{ fill: "currentColor", fontSize: 12 }}
            stroke="currentColor"
            width={72}
            allowDataOverflow={ceiling !== null}
          />
          <Tooltip content={<HistoryTooltip goalType={goalType} />} />
          {goalsOn ? (
            <Area
              dataKey="zone"
              name="Goal zone"
              stroke="none"
              fill={GOAL_MET}
              fillOpacity={0.15}
              isAnimationActive={false}
              legendType="none"
              tooltipType="none"
              activeDot={false}
              connectNulls={false}
            />
          ) : null}
          {goalsOn && exact ? (
            <>
              <Line
                dataKey="low"
                stroke={GOAL_MET}
                strokeWidth={1}
                strokeDasharray="4 4"
                dot={false}
                activeDot={false}
                isAnimationActive={false}
                tooltipType="none"
                legendType="none"
              />
              <Line
                dataKey="high"
                stroke={GOAL_MET}
                strokeWidth={1}
                strokeDasharray="4 4"
                dot={false}
                activeDot={false}
                isAnimationActive={false}
                tooltipType="none"
                legendType="none"
              />
            </>
          ) : null}
          {goalsOn ? (
            <Line
              dataKey="goal"
              name={exact ? "Target" : "Goal"}
              stroke={exact ? GOAL_MET : GOAL_AMBER}
              strokeWidth={exact ? 1.5 : 2}
              strokeDasharray={exact ? "3 3" : "5 5"}
              dot={false}
              activeDot={false}
              isAnimationActive={false}
              tooltipType="none"
            />
          ) : null}
          <Line
            dataKey="minutes"
            name="Tracked"
            stroke={color}
            strokeWidth={showTrend ? 1.5 : 2.5}
            strokeOpacity={showTrend ? 0.4 : 1}
            isAnimationActive={false}
            dot={(props: { cx?: number; cy?: number; index?: number; payload?: Row }) => (
              <circle
                key={`dot-${props.index}`}
                cx={props.cx}
                cy={props.cy}
                r={4}
                fill={
                  props.payload?.achieved === true ? GOAL_MET : props.payload?.achieved === false ? GOAL_MISSED : color
                }
                stroke="#ffffff"
                strokeWidth={1.5}
              />
            )}
            activeDot={{ r: 6, stroke: "#ffffff", strokeWidth: 1.5 }}
          />
          {showTrend ? (
            <Line
              dataKey="trend"
              name="Trend"
              stroke={color}
              strokeWidth={3}
              strokeOpacity={0.9}
              dot={false}
              activeDot={false}
              isAnimationActive={false}
              tooltipType="none"
            />
          ) : null}
        </ComposedChart>
      </ResponsiveContainer>
      <HistoryLegend goalType={goalsOn ? goalType : null} color={color} showTrend={showTrend} />
    </div>
  );
}

function HistoryTooltip({
  active,
  payload,
  goalType,
}: {
  active?: boolean;
  payload?: readonly { payload?: Row }[];
  goalType: GoalType | null;
}) {
  const row = active ? payload?.[0]?.payload : undefined;
  if (!row) return null;
  const start = parseLocalDate(row.start);
  const end = parseLocalDate(row.end);
  return (
    <div className="rounded-lg border border-border bg-popover px-3 py-2 text-sm text-popover-foreground shadow-md">
      <div className="font-semibold">{row.label}</div>
      {start && end ? <div className="text-xs text-muted-foreground">{formatDateRange(start, end)}</div> : null}
      <div className="mt-1 flex items-center gap-2">
        <span className="tabular-nums">{formatCompactDuration(row.minutes)}</span>
        {row.achieved !== null ? (
          <span
            className={
              row.achieved
                ? "rounded bg-emerald-100 px-1.5 text-xs text-emerald-800 dark:bg-emerald-900 dark:text-emerald-100"
                : "rounded bg-red-100 px-1.5 text-xs text-red-800 dark:bg-red-900 dark:text-red-100"
            }
          >
            {row.achieved ? "Goal met" : "Goal not met"}
          </span>
        ) : null}
      </div>
      {row.goal !== null && goalType ? (
        <div className="text-xs text-muted-foreground">
          {GOAL_NAMES[goalType]}: {formatCompactDuration(row.goal)}
        </div>
      ) : null}
    </div>
  );
}

function LegendDot({ color, label }: { color: string; label: string }) {
  return (
    <span className="inline-flex items-center gap-1.5">
      <span aria-hidden className="inline-block size-2.5 rounded-full" style={{ backgroundColor: color }} />
      {label}
    </span>
  );
}

function LegendLine({ color, label, dashed }: { color: string; label: string; dashed?: boolean }) {
  return (
    <span className="inline-flex items-center gap-1.5">
      <span
        aria-hidden
        className="inline-block w-5 border-t-2"
        style={{ borderColor: color, borderStyle: dashed ? "dashed" : "solid" }}
      />
      {label}
    </span>
  );
}

function HistoryLegend({
  goalType,
  color,
  showTrend,
}: {
  goalType: GoalType | null;
  color: string;
  showTrend: boolean;
}) {
  return (
    <div
      data-testid="history-legend"
      className="mt-2 flex flex-wrap items-center justify-center gap-4 text-xs text-foreground"
    >
      <LegendLine color={color} label="Tracked" />
      {showTrend ? <LegendLine color={color} label="Trend" /> : null}
      {goalType ? (
        <>
          <LegendDot color={GOAL_MET} label="Goal met" />
          <LegendDot color={GOAL_MISSED} label="Goal not met" />
          {goalType === "exact" ? (
            <LegendLine color={GOAL_MET} label="Target zone (±10%)" dashed />
          ) : (
            <LegendLine color={GOAL_AMBER} label={`${goalType === "minimum" ? "Minimum" : "Maximum"} goal`} dashed />
          )}
        </>
      ) : null}
    </div>
  );
}
