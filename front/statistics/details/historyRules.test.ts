import { describe, expect, it } from "vitest";
import type { HistoryDataPoint } from "@front/core/api/types";
import { safeBackLink } from "./address";
import {
  canZoomIn,
  canZoomOut,
  chartCeiling,
  gaussianTrend,
  gaussianWeights,
  goalAchieved,
  hiddenText,
  newerWindow,
  olderWindow,
  shownPoints,
  summarize,
  trendOf,
  windowForKind,
  valueTicks,
  zoomIn,
  zoomOut,
} from "./historyRules";

function points(minutes: number[], goal: number | null = null): HistoryDataPoint[] {
  return minutes.map((m, i) => {
    const day = String(i + 1).padStart(2, "0");
    return {
      period_label: day,
      start_date: `2025-06-${day}`,
      end_date: `2025-06-${day}`,
      minutes: m,
      goal_minutes: goal,
    };
  });
}

describe("shown points", () => {
  it.each([
    ["skip empty start", [0, 0, 5, 0, 7], { skipCurrent: false, skipEmptyStart: true }, "2025-07-01", [5, 0, 7], 2],
    ["nothing tracked keeps all", [0, 0, 0], { skipCurrent: false, skipEmptyStart: true }, "2025-07-01", [0, 0, 0], 0],
    ["skip current on today", [4, 5, 6], { skipCurrent: true, skipEmptyStart: false }, "2025-06-03", [4, 5], 1],
    ["skip current in the past", [4, 5, 6], { skipCurrent: true, skipEmptyStart: false }, "2025-07-01", [4, 5, 6], 0],
    ["both", [0, 3, 6], { skipCurrent: true, skipEmptyStart: true }, "2025-06-03", [3], 2],
  ])("%s", (_, minutes, options, today, expected, hidden) => {
    const shown = shownPoints(points(minutes), options, today);
    expect(shown.points.map((p) => p.minutes)).toEqual(expected);
    expect(shown.hidden).toBe(hidden);
  });

  it("says how many periods are hidden", () => {
    expect([hiddenText(1), hiddenText(2)]).toEqual(["1 period hidden", "2 periods hidden"]);
  });
});

describe("summary and trend", () => {
  it("sums, averages and finds the largest value", () => {
    expect(summarize(points([10, 10, 10, 0, 20, 20, 20]))).toEqual({
      total: 90,
      average: 90 / 7,
      max: 20,
      trend: "Up",
    });
  });

  it.each([
    [[10, 10, 10, 0, 20, 20, 20], "Up"],
    [[20, 20, 20, 8, 8, 8], "Down"],
    [[10, 10, 10, 10, 10, 10.5], "Stable"],
    [[10, 10, 10, 10, 11, 11], "Stable"],
    [[0, 0, 0, 0, 0, 1], "Up"],
    [[1, 2, 3, 40, 50], "Stable"],
  ])("%j trends %s", (values, trend) => {
    expect(trendOf(values)).toBe(trend);
  });
});

describe("goals", () => {
  it.each([
    ["exact", 54, 60, true],
    ["exact", 65, 60, true],
    ["exact", 66, 60, true],
    ["exact", 53, 60, false],
    ["exact", 67, 60, false],
    ["minimum", 60, 60, true],
    ["minimum", 59, 60, false],
    ["maximum", 60, 60, true],
    ["maximum", 61, 60, false],
    ["minimum", 10, null, null],
  ] as const)("%s goal: %i against %s → %s", (type, minutes, goal, achieved) => {
    expect(goalAchieved(type, minutes, goal)).toBe(achieved);
  });

  it("raises the ceiling over the largest value, or over the exact zone", () => {
    expect(chartCeiling("minimum", points([30, 50], 40))).toBeCloseTo(65);
    expect(chartCeiling("exact", points([30, 50], 60))).toBeCloseTo(1.15 * 66);
  });
});

describe("value axis", () => {
  it.each([
    [624, false, [0, 180, 360, 540]],
    [100, true, [0, 30, 60, 90, 120]],
    [0, true, [0, 5]],
  ])("ticks up to %d (round up: %s)", (max, roundUp, ticks) => {
    expect(valueTicks(max, roundUp)).toEqual(ticks);
  });
});

describe("Gaussian trend", () => {
  it("weighs nineteen offsets with σ = 3", () => {
    const w = gaussianWeights();
    expect(w).toHaveLength(19);
    expect(w[9]).toBe(1);
    expect(w[12]).toBeCloseTo(Math.exp(-0.5));
    expect(w[0]).toBeCloseTo(Math.exp(-4.5));
  });

  it("keeps a flat series flat and renormalises at the ends", () => {
    expect(gaussianTrend([5, 5, 5])).toEqual([5, 5, 5]);
    const [first, , last] = gaussianTrend([0, 0, 30]);
    const w = gaussianWeights();
    expect(first).toBeCloseTo((30 * w[11]) / (w[9] + w[10] + w[11]));
    expect(last).toBeCloseTo((30 * w[9]) / (w[9] + w[8] + w[7]));
  });
});

describe("periods, paging and zoom", () => {
  it("resets count and offset with the kind and pages by the count", () => {
    const weeks = { ...windowForKind("week"), offset: 24 };
    expect(windowForKind("month")).toEqual({ kind: "month", count: 12, offset: 0 });
    expect(olderWindow(weeks).offset).toBe(36);
    expect(newerWindow({ ...weeks, offset: 5 }).offset).toBe(0);
  });

  it.each([
    [58, "out", 60, true],
    [60, "out", 60, false],
    [6, "in", 4, true],
    [4, "in", 4, false],
  ] as const)("zooming %s from %i gives %i (possible: %s)", (count, direction, expected, possible) => {
    const w = { kind: "day" as const, count, offset: 0 };
    expect((direction === "out" ? zoomOut : zoomIn)(w).count).toBe(expected);
    expect((direction === "out" ? canZoomOut : canZoomIn)(w)).toBe(possible);
  });
});

describe("back link", () => {
  it.each([
    ["/track?view=list", "/track?view=list"],
    ["//evil.example", "/statistics"],
    ["/\\evil.example", "/statistics"],
    ["https://evil.example", "/statistics"],
    [null, "/statistics"],
  ])("from %s leads to %s", (from, target) => {
    expect(safeBackLink(from)).toBe(target);
  });
});
