// The goal part of the activity form: its editable state, the edits the editor makes, validation
// and the goal sent to the service.

import type { ActivityGoal, CustomSchedule, GoalPeriodType, GoalType } from "@front/core/api/types";
import { LAST_DAY_KEY, MAX_DAY_MINUTES, WEEKDAY_KEYS, formatGoalDuration } from "./goals";

export interface GoalFormState {
  goalEnabled: boolean;
  goalType: GoalType;
  periodType: GoalPeriodType;
  targetMinutes: number;
  customSchedule: CustomSchedule | null;
}

export const DEFAULT_GOAL_FORM: GoalFormState = {
  goalEnabled: false,
  goalType: "minimum",
  periodType: "daily",
  targetMinutes: 0,
  customSchedule: null,
};

/** The editor state for a stored goal, missing parts taking the defaults. */
export function goalFormFrom(goal: ActivityGoal | null | undefined): GoalFormState {
  if (!goal) return { ...DEFAULT_GOAL_FORM };
  const schedule = goal.customSchedule;
  return {
    goalEnabled: true,
    goalType: goal.goalType ?? "minimum",
    periodType: goal.periodType ?? "daily",
    targetMinutes: goal.targetMinutes ?? 0,
    customSchedule: schedule ? { type: schedule.type, schedule: { ...schedule.schedule } } : null,
  };
}

export function clampDayMinutes(minutes: number): number {
  return Math.min(MAX_DAY_MINUTES, Math.max(0, minutes));
}

/** Choosing a strategy resets the schedule to an empty one of its kind, or none. */
export function withPeriodType(state: GoalFormState, periodType: GoalPeriodType): GoalFormState {
  const customSchedule: CustomSchedule | null =
    periodType === "weekly"
      ? { type: "weekly", schedule: {} }
      : periodType === "monthly"
        ? { type: "monthly", schedule: {} }
        : null;
  return { ...state, periodType, customSchedule };
}

export function scheduleTotal(schedule: CustomSchedule | null): number {
  if (!schedule) return 0;
  return Object.values(schedule.schedule).reduce((sum, v) => sum + (Number.isFinite(v) ? v : 0), 0);
}

/** Weekly keys in weekday order, monthly keys by date with "last" at the end. */
export function orderedScheduleKeys(schedule: CustomSchedule): string[] {
  const keys = Object.keys(schedule.schedule);
  if (schedule.type === "weekly") return WEEKDAY_KEYS.filter((k) => keys.includes(k));
  const numbers = keys.filter((k) => k !== LAST_DAY_KEY).sort((a, b) => Number(a) - Number(b));
  return keys.includes(LAST_DAY_KEY) ? [...numbers, LAST_DAY_KEY] : numbers;
}

/** Ticks a day or date in (with 0 minutes) or out of the schedule. */
export function toggleScheduleKey(schedule: CustomSchedule, key: string): CustomSchedule {
  const next = { ...schedule.schedule };
  if (key in next) delete next[key];
  else next[key] = 0;
  return { type: schedule.type, schedule: next } as CustomSchedule;
}

export function setScheduleAmount(schedule: CustomSchedule, key: string, minutes: number): CustomSchedule {
  return { type: schedule.type, schedule: { ...schedule.schedule, [key]: clampDayMinutes(minutes) } } as CustomSchedule;
}

/** "2h 15m" with the hours always shown, as in the schedule headers. */
export function formatHoursMinutes(minutes: number): string {
  return `${Math.floor(minutes / 60)}h ${minutes % 60}m`;
}

/** Totals with the hours left out when 0, as in the footers ("0m" when empty). */
export const formatScheduleTotal = formatGoalDuration;

export function capitalise(word: string): string {
  return word.charAt(0).toUpperCase() + word.slice(1);
}

/** The goal error to show, or null when the goal part is valid (or switched off). */
export function validateGoal(state: GoalFormState): string | null {
  if (!state.goalEnabled) return null;
  const custom = state.customSchedule;
  if (state.periodType === "weekly") {
    if (!custom || custom.type !== "weekly") return "Weekly schedule requires at least one day with a goal";
    const keys = orderedScheduleKeys(custom);
    if (!keys.some((k) => custom.schedule[k] > 0)) return "Select at least one day with a goal";
    const over = keys.find((k) => custom.schedule[k] > MAX_DAY_MINUTES);
    if (over) return `${capitalise(over)} cannot exceed 24 hours`;
    return null;
  }
  if (state.periodType === "monthly") {
    if (!custom || custom.type !== "monthly") return "Monthly schedule requires at least one date with a goal";
    const keys = orderedScheduleKeys(custom);
    if (!keys.some((k) => custom.schedule[k] > 0)) return "Select at least one date with a goal";
    const over = keys.find((k) => custom.schedule[k] > MAX_DAY_MINUTES);
    if (over) return over === LAST_DAY_KEY ? "Last day cannot exceed 24 hours" : `Day ${over} cannot exceed 24 hours`;
    return null;
  }
  if (state.targetMinutes < 1) return "Please set a target duration";
  if (state.targetMinutes > MAX_DAY_MINUTES) return `Target duration cannot exceed ${MAX_DAY_MINUTES / 60} hours`;
  return null;
}

/** The goal to send: null when switched off; schedules carry their total as the target. */
export function buildGoalInput(state: GoalFormState): ActivityGoal | null {
  if (!state.goalEnabled) return null;
  const custom = state.customSchedule;
  if (
    (state.periodType === "weekly" && custom?.type === "weekly") ||
    (state.periodType === "monthly" && custom?.type === "monthly")
  ) {
    return {
      goalType: state.goalType,
      targetMinutes: scheduleTotal(custom),
      periodType: state.periodType,
      customSchedule: custom,
    };
  }
  return { goalType: state.goalType, targetMinutes: state.targetMinutes, periodType: state.periodType };
}
