import { describe, expect, it } from "vitest";
import type { CustomSchedule } from "@front/core/api/types";
import {
  DEFAULT_GOAL_FORM,
  buildGoalInput,
  goalFormFrom,
  orderedScheduleKeys,
  setScheduleAmount,
  toggleScheduleKey,
  validateGoal,
  withPeriodType,
  type GoalFormState,
} from "./goalForm";

const on = (patch: Partial<GoalFormState>): GoalFormState => ({ ...DEFAULT_GOAL_FORM, goalEnabled: true, ...patch });
const weeklySchedule = (schedule: Record<string, number>): CustomSchedule => ({ type: "weekly", schedule });
const monthlySchedule = (schedule: Record<string, number>): CustomSchedule => ({ type: "monthly", schedule });

describe("validateGoal", () => {
  it.each([
    ["switched off", { ...DEFAULT_GOAL_FORM }, null],
    ["daily without a duration", on({}), "Please set a target duration"],
    ["daily of 1 minute", on({ targetMinutes: 1 }), null],
    [
      "workday over a day",
      on({ periodType: "workday", targetMinutes: 1441 }),
      "Target duration cannot exceed 24 hours",
    ],
    ["weekly without schedule", on({ periodType: "weekly" }), "Weekly schedule requires at least one day with a goal"],
    [
      "weekly with only empty days",
      on({ periodType: "weekly", customSchedule: weeklySchedule({ monday: 0 }) }),
      "Select at least one day with a goal",
    ],
    [
      "weekly with two days over",
      on({ periodType: "weekly", customSchedule: weeklySchedule({ sunday: 1500, tuesday: 1441, monday: 10 }) }),
      "Tuesday cannot exceed 24 hours",
    ],
    ["weekly fine", on({ periodType: "weekly", customSchedule: weeklySchedule({ friday: 30 }) }), null],
    [
      "monthly with a weekly schedule",
      on({ periodType: "monthly", customSchedule: weeklySchedule({ monday: 5 }) }),
      "Monthly schedule requires at least one date with a goal",
    ],
    [
      "monthly with only empty dates",
      on({ periodType: "monthly", customSchedule: monthlySchedule({ "3": 0 }) }),
      "Select at least one date with a goal",
    ],
    [
      "monthly date over",
      on({ periodType: "monthly", customSchedule: monthlySchedule({ last: 2000, "12": 1441 }) }),
      "Day 12 cannot exceed 24 hours",
    ],
    [
      "monthly last over",
      on({ periodType: "monthly", customSchedule: monthlySchedule({ last: 2000, "12": 5 }) }),
      "Last day cannot exceed 24 hours",
    ],
  ])("%s", (_n, state, message) => {
    expect(validateGoal(state as GoalFormState)).toBe(message);
  });
});

describe("buildGoalInput", () => {
  it("sends null when off, the target alone for daily kinds and the schedule total for schedules", () => {
    expect(buildGoalInput({ ...DEFAULT_GOAL_FORM, targetMinutes: 30 })).toBeNull();
    const daily = buildGoalInput(on({ goalType: "maximum", periodType: "weekend", targetMinutes: 90 }));
    expect(daily).toEqual({ goalType: "maximum", targetMinutes: 90, periodType: "weekend" });
    expect(daily).not.toHaveProperty("customSchedule");
    const schedule = monthlySchedule({ "1": 30, last: 45, "9": 0 });
    expect(buildGoalInput(on({ periodType: "monthly", targetMinutes: 5, customSchedule: schedule }))).toEqual({
      goalType: "minimum",
      targetMinutes: 75,
      periodType: "monthly",
      customSchedule: schedule,
    });
  });
});

describe("editing a goal", () => {
  it("starts from a stored goal with defaults for missing parts, and off without one", () => {
    expect(goalFormFrom(null)).toEqual(DEFAULT_GOAL_FORM);
    expect(
      goalFormFrom({
        goalType: "exact",
        periodType: "weekly",
        targetMinutes: 60,
        customSchedule: weeklySchedule({ monday: 60 }),
      }),
    ).toEqual(
      on({
        goalType: "exact",
        periodType: "weekly",
        targetMinutes: 60,
        customSchedule: weeklySchedule({ monday: 60 }),
      }),
    );
  });

  it("resets the schedule when the strategy changes", () => {
    const weekly = withPeriodType(on({ customSchedule: monthlySchedule({ "2": 4 }) }), "weekly");
    expect(weekly.customSchedule).toEqual(weeklySchedule({}));
    expect(withPeriodType(weekly, "monthly").customSchedule).toEqual(monthlySchedule({}));
    expect(withPeriodType(weekly, "workday").customSchedule).toBeNull();
  });

  it("ticks days in with 0 minutes, out again, clamps amounts and orders keys", () => {
    let s = toggleScheduleKey(monthlySchedule({}), "last");
    s = toggleScheduleKey(s, "31");
    s = toggleScheduleKey(s, "4");
    expect(s.schedule).toEqual({ last: 0, "31": 0, "4": 0 });
    expect(orderedScheduleKeys(s)).toEqual(["4", "31", "last"]);
    expect(toggleScheduleKey(s, "31").schedule).toEqual({ last: 0, "4": 0 });
    expect(setScheduleAmount(s, "4", -10).schedule["4"]).toBe(0);
    expect(setScheduleAmount(s, "4", 1500).schedule["4"]).toBe(1440);
    expect(orderedScheduleKeys(weeklySchedule({ sunday: 1, monday: 2, wednesday: 3 }))).toEqual([
      "monday",
      "wednesday",
      "sunday",
    ]);
  });
});
