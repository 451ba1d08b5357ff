import { describe, expect, it } from "vitest";
import type { ActivityGoal } from "@front/core/api/types";
import { evaluateGoal, goalSummaryLabel, goalTargetForDate, goalTargetForPeriod } from "./goals";

const d = (iso: string) => {
  const [y, m, day] = iso.split("-").map(Number);
  return new Date(y, m - 1, day, 12);
};

const daily = (periodType: ActivityGoal["periodType"], targetMinutes = 60): ActivityGoal => ({
  goalType: "minimum",
  periodType,
  targetMinutes,
});
const weekly = (schedule: Record<string, number>, goalType: ActivityGoal["goalType"] = "minimum"): ActivityGoal => ({
  goalType,
  periodType: "weekly",
  targetMinutes: Object.values(schedule).reduce((a, b) => a + b, 0),
  customSchedule: { type: "weekly", schedule },
});
const monthly = (schedule: Record<string, number>, goalType: ActivityGoal["goalType"] = "minimum"): ActivityGoal => ({
  goalType,
  periodType: "monthly",
  targetMinutes: Object.values(schedule).reduce((a, b) => a + b, 0),
  customSchedule: { type: "monthly", schedule },
});

describe("goalTargetForDate", () => {
  // 2026-12-12 is a Saturday, 2026-12-15 a Tuesday.
  it.each([
    ["no goal", null, "2026-12-15", null],
    ["daily", daily("daily", 45), "2026-12-12", 45],
    ["workday on Saturday", daily("workday"), "2026-12-12", null],
    ["workday on Tuesday", daily("workday"), "2026-12-15", 60],
    ["weekend on Saturday", daily("weekend"), "2026-12-12", 60],
    ["weekend on Sunday", daily("weekend"), "2026-12-13", 60],
    ["weekend on Tuesday", daily("weekend"), "2026-12-15", null],
    ["weekly on its day", weekly({ monday: 60 }), "2026-12-14", 60],
    ["weekly off its day", weekly({ monday: 60 }), "2026-12-15", 0],
    ["weekly chosen day without amount", weekly({ tuesday: 0 }), "2026-12-15", 0],
    ["weekly without schedule", { ...daily("weekly"), customSchedule: null }, "2026-12-15", null],
    [
      "weekly with a monthly schedule",
      { ...weekly({}), customSchedule: { type: "monthly", schedule: {} } },
      "2026-12-15",
      null,
    ],
    ["monthly only 31 on 30 April", monthly({ "31": 90 }), "2026-04-30", 90],
    ["monthly only 31 on 31 May", monthly({ "31": 90 }), "2026-05-31", 90],
    ["monthly only 31 on 15 May", monthly({ "31": 90 }), "2026-05-15", 0],
    ["monthly only 31 on 30 May", monthly({ "31": 90 }), "2026-05-30", 0],
    ["30 with its own amount in April", monthly({ "30": 20, "31": 90 }), "2026-04-30", 20],
    ["last wins over the fallback", monthly({ last: 15, "31": 90 }), "2026-04-30", 15],
    ["first fallback in ascending order", monthly({ "30": 10, "31": 90, "29": 5 }), "2027-02-28", 5],
    ["29 in a leap February", monthly({ "29": 5, "30": 10 }), "2028-02-29", 5],
    ["last on the last day", monthly({ last: 15 }), "2026-12-31", 15],
    ["last on another day", monthly({ last: 15 }), "2026-12-30", 0],
    ["monthly without schedule", { ...daily("monthly"), customSchedule: null }, "2026-12-15", null],
    ["unknown period", { ...daily("daily"), periodType: "yearly" as never }, "2026-12-15", null],
  ])("%s", (_name, goal, date, expected) => {
    expect(goalTargetForDate(goal as ActivityGoal | null, d(date))).toBe(expected);
  });
});

describe("evaluateGoal", () => {
  it.each([
    // tracked, target, type, fill, progress, status, applies
    [10, null, "minimum", 0, 0, "success", false],
    [10, 60, "weekly", 0, 0, "success", false],
    [0, 0, "maximum", 0, 0, "success", true],
    [5, 0, "maximum", 100, 100, "danger", true],
    [5, 0, "exact", 100, 100, "danger", true],
    [5, 0, "minimum", 100, 100, "success", true],
    [42, 60, "minimum", 70, 70, "warning", true],
    [41, 60, "minimum", 41 / 0.6, 41 / 0.6, "danger", true],
    [90, 60, "minimum", 100, 150, "success", true],
    [60, 60, "maximum", 100, 100, "success", true],
    [61, 60, "maximum", 100, (61 / 60) * 100, "danger", true],
    [33, 30, "exact", 100, 110, "success", true],
    [27, 30, "exact", 90, 90, "success", true],
    [39, 30, "exact", 100, 130, "warning", true],
    [40, 30, "exact", 100, 40 / 0.3, "danger", true],
    [20, 30, "exact", 20 / 0.3, 20 / 0.3, "danger", true],
  ])("%d of %s (%s)", (tracked, target, type, fill, prog, status, applies) => {
    const r = evaluateGoal(tracked, target, type);
    expect(r.fillPercent).toBeCloseTo(fill, 6);
    expect(r.progressPercent).toBeCloseTo(prog, 6);
    expect([r.status, r.applies]).toEqual([status, applies]);
  });

  it("colours the states apart, grey when not applicable", () => {
    const classes = [
      evaluateGoal(0, null, "minimum"),
      evaluateGoal(60, 60, "minimum"),
      evaluateGoal(45, 60, "minimum"),
      evaluateGoal(1, 60, "minimum"),
    ].map((r) => r.colorClass);
    expect(classes[0]).toMatch(/slate/);
    expect(classes[1]).toMatch(/emerald/);
    expect(classes[2]).toMatch(/amber/);
    expect(classes[3]).toMatch(/red/);
  });

  it("a maximum weekly goal broken on a day without an amount", () => {
    const goal = weekly({ monday: 60 }, "maximum");
    const tuesday = d("2026-12-15");
    expect(evaluateGoal(0, goalTargetForDate(goal, tuesday), goal.goalType).status).toBe("success");
    expect(evaluateGoal(5, goalTargetForDate(goal, tuesday), goal.goalType).status).toBe("danger");
  });
});

describe("goalTargetForPeriod", () => {
  it.each([
    ["workday week", daily("workday"), "week", "2026-12-15", 1, 300],
    ["weekend week", daily("weekend"), "week", "2026-12-15", 1, 120],
    ["weekend week starting Sunday", daily("weekend"), "week", "2026-12-15", 0, 120],
    ["weekly schedule week", weekly({ monday: 60, friday: 30, sunday: 0 }), "week", "2026-12-15", 1, 90],
    ["daily December", daily("daily", 10), "month", "2026-12-15", 1, 310],
    ["daily February", daily("daily", 10), "month", "2027-02-03", 1, 280],
    ["daily leap year", daily("daily", 1), "year", "2028-06-01", 1, 366],
    ["monthly 31 over a year", monthly({ "31": 10 }), "year", "2026-06-01", 1, 120],
    ["no goal", null, "week", "2026-12-15", 1, null],
    ["weekly without schedule", { ...daily("weekly"), customSchedule: null }, "month", "2026-12-15", 1, null],
  ])("%s", (_n, goal, period, ref, weekStart, expected) => {
    expect(goalTargetForPeriod(goal as ActivityGoal | null, period as "week", d(ref), weekStart)).toBe(expected);
  });

  it("counts the week from the given first day", () => {
    // Saturday 31 Oct 2026: a Monday week runs to Sunday 1 Nov, a Sunday week ends that Saturday.
    const firsts = monthly({ "1": 10 });
    expect(goalTargetForPeriod(firsts, "week", d("2026-10-31"), 1)).toBe(10);
    expect(goalTargetForPeriod(firsts, "week", d("2026-10-31"), 0)).toBe(0);
  });
});

describe("goalSummaryLabel", () => {
  it.each([
    [{ goalType: "minimum", periodType: "daily", targetMinutes: 90 }, "Min 1h 30m/day"],
    [{ goalType: "maximum", periodType: "workday", targetMinutes: 45 }, "Max 45m/workday"],
    [{ goalType: "exact", periodType: "weekend", targetMinutes: 120 }, "Target 2h/weekend"],
    [{ goalType: "minimum", periodType: "weekly", targetMinutes: 60 }, "Min 1h/week"],
    [{ goalType: "minimum", periodType: "monthly", targetMinutes: 0 }, "Min 0m/month"],
    [weekly({ monday: 100, tuesday: 0, wednesday: 100, friday: 100 }), "Min 5h/week (MON/WED/FRI)"],
    [monthly({ last: 40, "15": 40, "1": 40 }, "exact"), "Target 2h/month (1/15/Last)"],
    [monthly({ "1": 120, "2": 120, "10": 120, "20": 120, "3": 120, "9": 0 }, "maximum"), "Max 10h/month (5 dates)"],
  ])("%s → %s", (goal, label) => {
    expect(goalSummaryLabel(goal as ActivityGoal)).toBe(label);
  });
});
