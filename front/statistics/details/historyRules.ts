// Rules of the details page: which history points are shown, the summary figures and trend,
// goal achievement and zones, the Gaussian trend line, and the count, offset and zoom steps.
import type { GoalType, HistoryDataPoint } from "@front/core/api/types";

export type HistoryKind = "day" | "week" | "month";

export const HISTORY_KINDS: readonly { value: HistoryKind; label: string }[] = [
  { value: "day", label: "Days" },
  { value: "week", label: "Weeks" },
  { value: "month", label: "Months" },
];

export const DEFAULT_COUNT: Record<HistoryKind, number> = { day: 30, week: 12, month: 12 };
export const MIN_COUNT = 4;
export const MAX_COUNT = 60;
export const ZOOM_STEP = 4;

export interface HistoryWindow {
  kind: HistoryKind;
  count: number;
  offset: number;
}

export function windowForKind(kind: HistoryKind): HistoryWindow {
  return { kind, count: DEFAULT_COUNT[kind], offset: 0 };
}

export const olderWindow = (w: HistoryWindow): HistoryWindow => ({ ...w, offset: w.offset + w.count });
export const newerWindow = (w: HistoryWindow): HistoryWindow => ({ ...w, offset: Math.max(0, w.offset - w.count) });
export const canZoomOut = (w: HistoryWindow) => w.count < MAX_COUNT;
export const canZoomIn = (w: HistoryWindow) => w.count > MIN_COUNT;
export const zoomOut = (w: HistoryWindow): HistoryWindow => ({ ...w, count: Math.min(MAX_COUNT, w.count + ZOOM_STEP) });
export const zoomIn = (w: HistoryWindow): HistoryWindow => ({ ...w, count: Math.max(MIN_COUNT, w.count - ZOOM_STEP) });

export interface ShownPoints {
  points: HistoryDataPoint[];
  hidden: number;
}

/** Drops the running period (when asked and the last point holds today) and the empty lead-in. */
export function shownPoints(
  all: readonly HistoryDataPoint[],
  options: { skipCurrent: boolean; skipEmptyStart: boolean },
  today: string,
): ShownPoints {
  let points = [...all];
  const last = points[points.length - 1];
  if (options.skipCurrent && last && last.start_date <= today && today <= last.end_date) points = points.slice(0, -1);
  if (options.skipEmptyStart) {
    const first = points.findIndex((p) => p.minutes > 0);
    if (first > 0) points = points.slice(first);
  }
  return { points, hidden: all.length - points.length };
}

export function hiddenText(hidden: number): string {
  return `${hidden} ${hidden === 1 ? "period" : "periods"} hidden`;
}

export type Trend = "Up" | "Down" | "Stable";

export interface HistorySummary {
  total: number;
  average: number;
  max: number;
  trend: Trend;
}

const mean = (values: readonly number[]) => values.reduce((s, v) => s + v, 0) / values.length;

/** Up when the last three periods average more than 1.1 × the first three, Down below 0.9 ×. */
export function trendOf(values: readonly number[]): Trend {
  if (values.length < 6) return "Stable";
  const first = mean(values.slice(0, 3));
  const last = mean(values.slice(-3));
  if (last > first * 1.1) return "Up";
  if (last < first * 0.9) return "Down";
  return "Stable";
}

export function summarize(points: readonly HistoryDataPoint[]): HistorySummary {
  const values = points.map((p) => p.minutes);
  const total = values.reduce((s, v) => s + v, 0);
  return {
    total,
    average: values.length ? total / values.length : 0,
    max: values.length ? Math.max(...values) : 0,
    trend: trendOf(values),
  };
}

/**
 * Whether a period met its goal; null without a goal. The exact test compares |M − G| with a tenth
 * of G in whole numbers, so 66 against 60 is met instead of failing on a rounding error.
 */
export function goalAchieved(goalType: GoalType | null, minutes: number, goal: number | null): boolean | null {
  if (goalType === null || goal === null || goal === undefined) return null;
  switch (goalType) {
    case "minimum":
      return minutes >= goal;
    case "maximum":
      return minutes <= goal;
    case "exact":
      return Math.abs(minutes - goal) * 10 <= goal;
  }
}

export function drawsGoals(goalType: GoalType | null, points: readonly HistoryDataPoint[]): boolean {
  return goalType !== null && points.some((p) => p.goal_minutes !== null && p.goal_minutes !== undefined);
}

/** The value axis ceiling when goals are drawn. */
export function chartCeiling(goalType: GoalType, points: readonly HistoryDataPoint[]): number {
  const goals = points.map((p) => p.goal_minutes).filter((g): g is number => typeof g === "number");
  const top = Math.max(0, ...points.map((p) => p.minutes), ...goals);
  if (goalType === "exact") return 1.15 * Math.max(top, 1.1 * (goals[0] ?? 0));
  return 1.3 * top;
}

/** The band a goal paints green: above a minimum, below a maximum, ±10 % around an exact goal. */
export function goalZone(goalType: GoalType, goal: number, ceiling: number): [number, number] {
  switch (goalType) {
    case "minimum":
      return [goal, ceiling];
    case "maximum":
      return [0, goal];
    case "exact":
      return [0.9 * goal, 1.1 * goal];
  }
}

export const TREND_SIGMA = 3;

/** exp(−k² / 2σ²) for k from −ceil(3σ) to +ceil(3σ). */
export function gaussianWeights(sigma = TREND_SIGMA): number[] {
  const radius = Math.ceil(3 * sigma);
  return Array.from({ length: 2 * radius + 1 }, (_, i) => Math.exp(-((i - radius) ** 2) / (2 * sigma * sigma)));
}

/** Each value replaced by the weighted mean of its window, renormalised where the window runs off the ends. */
export function gaussianTrend(values: readonly number[], sigma = TREND_SIGMA): number[] {
  const weights = gaussianWeights(sigma);
  const radius = (weights.length - 1) / 2;
  return values.map((_, i) => {
    let sum = 0;
    let weight = 0;
    for (let k = -radius; k <= radius; k++) {
      const j = i + k;
      if (j < 0 || j >= values.length) continue;
      sum += values[j] * weights[k + radius];
      weight += weights[k + radius];
    }
    return weight > 0 ? sum / weight : 0;
  });
}

const TICK_STEPS = [5, 10, 15, 30, 60, 120, 180, 240, 360, 480, 720, 1440, 2880, 4320, 7200, 10080, 20160, 43200];

/** Value-axis ticks at whole durations (at most five steps), up to `max` or the step just above it. */
export function valueTicks(max: number, roundUp: boolean): number[] {
  const top = Math.max(max, 1);
  const step = TICK_STEPS.find((s) => top / s <= 5) ?? Math.ceil(top / 5 / 1440) * 1440;
  const count = roundUp ? Math.ceil(top / step) : Math.floor(top / step);
  return Array.from({ length: count + 1 }, (_, i) => i * step);
}
