import { describe, expect, it } from "vitest";
import type { Activity, Area } from "@front/core/api/types";
import {
  activityStripe,
  goalDistribution,
  nextDay,
  previousDay,
  rollOver,
  scheduledCountText,
  sundayWeekNumber,
} from "./goalViewRules";
import { formatGoalDuration } from "@front/statistics/periods";
import { makeActivity } from "@front/core/testing/activityFixture";

const areas: Area[] = [
  { id: 1, name: "Work", color: "#ef4444" },
  { id: 2, name: "Home", color: "#22c55e" },
];

function activity(id: number, dailyGoalMinutes: number | null, assignments: [number, number][] = []): Activity {
  return makeActivity(id, {
    assignments: assignments.map(([area_id, percentage]) => ({ area_id, percentage })),
    dailyGoalMinutes,
  });
}

describe("goal distribution", () => {
  it("slices goals above 0 and leaves the rest of the day free", () => {
    const d = goalDistribution(
      [
        activity(1, 480, [[1, 100]]),
        activity(2, 90, [
          [1, 50],
          [2, 50],
        ]),
        activity(3, 0),
        activity(4, null),
      ],
      "dailyGoalMinutes",
      areas,
      1440,
    );
    expect(d.slices.map((s) => [s.name, s.value, s.color, s.gradient])).toEqual([
      ["A1", 480, "#ef4444", null],
      ["A2", 90, "#ef4444", ["#ef4444", "#22c55e"]],
      ["Free Time", 870, "#e5e7eb", null],
    ]);
    expect([formatGoalDuration(d.scheduled), formatGoalDuration(d.free)]).toEqual(["9h 30m", "14h 30m"]);
  });

  it.each([
    ["fills the day exactly", 1440, 0],
    ["overfills it", 1500, -60],
  ])("draws no free slice when the goals %s", (_, goal, free) => {
    const d = goalDistribution([activity(1, goal)], "dailyGoalMinutes", areas, 1440);
    expect(d.slices.map((s) => s.name)).toEqual(["A1"]);
    expect(d.free).toBe(free);
  });
});

describe("activity stripe", () => {
  it.each([
    ["running", [[1, 100]], true, "#ef4444"],
    ["no areas", [], false, "transparent"],
    ["one area", [[2, 100]], false, "#22c55e"],
    ["an unknown area", [[9, 100]], false, "transparent"],
    [
      "several areas",
      [
        [1, 60],
        [9, 40],
      ],
      false,
      "linear-gradient(to bottom, #ef4444 0% 60%, #6b7280 60% 100%)",
    ],
    [
      "shares below 100",
      [
        [1, 30],
        [2, 20],
      ],
      false,
      "linear-gradient(to bottom, #ef4444 0% 30%, #22c55e 30% 50%, transparent 50% 100%)",
    ],
  ] as const)("%s", (_, assignments, running, stripe) => {
    expect(activityStripe(activity(1, null, assignments as unknown as [number, number][]), areas, running)).toBe(
      stripe,
    );
  });
});

describe("dates", () => {
  it.each([
    ["2025-01-01", 1],
    ["2025-01-04", 1],
    ["2025-01-05", 2],
    ["2023-01-01", 1],
    ["2023-01-08", 2],
    ["2025-12-31", 53],
  ])("%s is in Sunday week %i", (text, week) => {
    const [y, m, d] = text.split("-").map(Number);
    expect(sundayWeekNumber(new Date(y, m - 1, d))).toBe(week);
  });

  it("follows today across midnight unless the user moved to another day", () => {
    const monday = new Date(2025, 5, 9);
    const tuesday = new Date(2025, 5, 10);
    expect(rollOver({ date: monday, followToday: true }, tuesday)).toEqual({ date: tuesday, followToday: true });
    const back = previousDay({ date: monday, followToday: true });
    expect(rollOver(back, tuesday)).toBe(back);
    expect(nextDay(back, monday)).toEqual({ date: monday, followToday: true });
  });

  it("counts scheduled activities", () => {
    expect([scheduledCountText(1), scheduledCountText(3)]).toEqual(["1 activity scheduled", "3 activities scheduled"]);
  });
});
