import { describe, expect, it } from "vitest";
import { initialCarry, stepCarry, type CarryInput } from "./displaySeconds";
import { activitiesForPeriod, periodSeconds } from "./periodData";
import type { Activity } from "@front/core/api/types";
import { makeActivity } from "@front/core/testing/activityFixture";

function run(steps: Partial<CarryInput>[], minimum = 1): number[] {
  let state = initialCarry(100);
  return steps.map((step) => {
    const out = stepCarry(state, { base: 100, running: false, live: 0, minimum, ...step });
    state = out.state;
    return out.displayed;
  });
}

describe("displayed seconds", () => {
  it.each([
    {
      name: "adds live while running and carries the final value after a stop",
      steps: [{ running: true, live: 5 }, { running: true, live: 30 }, {}],
      expected: [105, 130, 130],
    },
    {
      name: "a new base drops the carried time and leaves live out for that one redraw",
      steps: [{ running: true, live: 30 }, {}, { base: 131 }, { base: 131 }],
      expected: [130, 130, 131, 131],
    },
    {
      name: "a new base while running shows the base, then counts on",
      steps: [
        { running: true, live: 30 },
        { base: 200, running: true, live: 31 },
        { base: 200, running: true, live: 32 },
      ],
      expected: [130, 200, 232],
    },
    {
      name: "carries several runs",
      steps: [{ running: true, live: 10 }, {}, { running: true, live: 20 }, {}],
      expected: [110, 110, 130, 130],
    },
  ])("$name", ({ steps, expected }) => {
    expect(run(steps)).toEqual(expected);
  });

  it("rows carry only runs of at least 5 s and drop them when the date changes", () => {
    let state = initialCarry(0);
    const step = (input: Partial<CarryInput>) => {
      const out = stepCarry(state, { base: 0, running: false, live: 0, minimum: 5, date: "2026-01-01", ...input });
      state = out.state;
      return out.displayed;
    };
    expect([step({ running: true, live: 4 }), step({})]).toEqual([4, 0]);
    expect([step({ running: true, live: 6 }), step({}), step({ date: "2026-01-02" })]).toEqual([6, 6, 0]);
  });

  it("is unchanged by a repeated redraw", () => {
    const first = stepCarry(initialCarry(0), { base: 0, running: true, live: 9, minimum: 1 });
    const stop = stepCarry(first.state, { base: 0, running: false, live: 0, minimum: 1 });
    const again = stepCarry(stop.state, { base: 0, running: false, live: 0, minimum: 1 });
    expect([stop.displayed, again.displayed]).toEqual([9, 9]);
  });
});

describe("period seconds", () => {
  const activity = (id: number, goal: Activity["goal"] = null): Activity => makeActivity(id, { goal });

  it("hands the view 130 minutes less the 10 running ones, so the tile shows 2:10:00", () => {
    const [a, b] = activitiesForPeriod(
      [activity(1), activity(2)],
      "week",
      new Map([[1, 130]]),
      { activityId: 1, liveSeconds: 600 },
      () => null,
      new Date(2026, 0, 7),
    );
    expect(a.todayTrackedTime).toEqual({ hours: 2, minutes: 0, seconds: 0 });
    expect(b.todayTrackedTime).toEqual({ hours: 0, minutes: 0, seconds: 0 });
    expect(periodSeconds(130, 600) + 600).toBe(7800);
  });

  it.each([
    { minutes: 5, live: 600, expected: 0 },
    { minutes: 1.51, live: 0, expected: 91 },
    { minutes: undefined, live: 0, expected: 0 },
  ])("$minutes min with $live s live → $expected s", ({ minutes, live, expected }) => {
    expect(periodSeconds(minutes, live)).toBe(expected);
  });

  it("widens a goal to the period as a daily goal, or drops it when no day has a target", () => {
    const goal = { goalType: "minimum" as const, targetMinutes: 60, periodType: "workday" as const };
    const widen = (_: unknown, period: string) => (period === "week" ? 300 : null);
    const [week] = activitiesForPeriod([activity(1, goal)], "week", new Map(), null, widen, new Date());
    const [month] = activitiesForPeriod([activity(1, goal)], "month", new Map(), null, widen, new Date());
    expect(week.goal).toEqual({ goalType: "minimum", targetMinutes: 300, periodType: "daily" });
    expect(month.goal).toBeNull();
  });
});
