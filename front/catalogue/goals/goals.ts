// Pure goal rules: the target a goal sets for a day or a period, how tracked minutes measure up
// against it, and the one-line summary shown beside an activity.

import type { ActivityGoal, GoalType } from "@front/core/api/types";
import { weekStartDay } from "@front/core/time/weekStart";

export type GoalStatus = "success" | "warning" | "danger";

export interface GoalProgress {
  /** 0–100, for bars. */
  fillPercent: number;
  /** Unbounded ratio × 100. */
  progressPercent: number;
  status: GoalStatus;
  /** Tailwind text colour of the status ("text-slate-400" when the goal does not apply). */
  colorClass: string;
  /** False when the goal sets no target for the day. */
  applies: boolean;
}

export type GoalPeriod = "week" | "month" | "year";

/** The day names used as keys of a weekly schedule, Monday first. */
export const WEEKDAY_KEYS = ["monday", "tuesday", "wednesday", "thursday", "friday", "saturday", "sunday"] as const;
export type WeekdayKey = (typeof WEEKDAY_KEYS)[number];

/** The key of a monthly schedule that stands for the last day of any month. */
export const LAST_DAY_KEY = "last";

/** The most minutes any single day can ask for. */
export const MAX_DAY_MINUTES = 1440;

const STATUS_CLASS: Record<GoalStatus | "none", string> = {
  success: "text-emerald-600 dark:text-emerald-400",
  warning: "text-amber-600 dark:text-amber-400",
  danger: "text-red-600 dark:text-red-400",
  none: "text-slate-400",
};

/** Day-of-week key of a local date (Date.getDay() is 0 for Sunday). */
export function weekdayKeyOf(date: Date): WeekdayKey {
  return WEEKDAY_KEYS[(date.getDay() + 6) % 7];
}

function daysInMonth(year: number, monthIndex: number): number {
  return new Date(year, monthIndex + 1, 0).getDate();
}

function positive(value: unknown): number | null {
  return typeof value === "number" && Number.isFinite(value) && value > 0 ? value : null;
}

/** Minutes the goal asks for on the local calendar day of `date`, or null when it sets none. */
export function goalTargetForDate(goal: ActivityGoal | null | undefined, date: Date): number | null {
  if (!goal) return null;
  const weekday = date.getDay();
  const isWeekend = weekday === 0 || weekday === 6;
  switch (goal.periodType) {
    case "daily":
      return goal.targetMinutes;
    case "workday":
      return isWeekend ? null : goal.targetMinutes;
    case "weekend":
      return isWeekend ? goal.targetMinutes : null;
    case "weekly": {
      const custom = goal.customSchedule;
      if (!custom || custom.type !== "weekly") return null;
      return positive(custom.schedule[weekdayKeyOf(date)]) ?? 0;
    }
    case "monthly": {
      const custom = goal.customSchedule;
      if (!custom || custom.type !== "monthly") return null;
      const day = date.getDate();
      const own = positive(custom.schedule[String(day)]);
      if (own !== null) return own;
      const last = daysInMonth(date.getFullYear(), date.getMonth());
      if (day !== last) return 0;
      // Dates past the end of a short month fall back onto its last day.
      const lastAmount = positive(custom.schedule[LAST_DAY_KEY]);
      if (lastAmount !== null) return lastAmount;
      for (let d = last + 1; d <= 31; d++) {
        const amount = positive(custom.schedule[String(d)]);
        if (amount !== null) return amount;
      }
      return 0;
    }
    default:
      return null;
  }
}

const NOT_APPLICABLE: GoalProgress = {
  fillPercent: 0,
  progressPercent: 0,
  status: "success",
  colorClass: STATUS_CLASS.none,
  applies: false,
};

function progress(fill: number, value: number, status: GoalStatus): GoalProgress {
  return { fillPercent: fill, progressPercent: value, status, colorClass: STATUS_CLASS[status], applies: true };
}

/** Measures tracked minutes against a target. */
export function evaluateGoal(
  trackedMinutes: number,
  target: number | null | undefined,
  goalType: GoalType | string,
): GoalProgress {
  if (target === null || target === undefined) return { ...NOT_APPLICABLE };
  if (goalType !== "minimum" && goalType !== "maximum" && goalType !== "exact") return { ...NOT_APPLICABLE };
  if (target === 0) {
    if (trackedMinutes > 0) return progress(100, 100, goalType === "minimum" ? "success" : "danger");
    return progress(0, 0, "success");
  }
  const p = (trackedMinutes / target) * 100;
  const fill = Math.min(100, p);
  // Thresholds are compared on m and t directly: 33 of 30 is exactly 110 %, which p alone
  // would put a rounding error past.
  const m = trackedMinutes;
  const t = target;
  let status: GoalStatus;
  if (goalType === "maximum") status = m > t ? "danger" : "success";
  else if (goalType === "minimum") status = m >= t ? "success" : 10 * m >= 7 * t ? "warning" : "danger";
  else {
    const off = 10 * Math.abs(t - m);
    status = off <= t ? "success" : off <= 3 * t ? "warning" : "danger";
  }
  return progress(fill, p, status);
}

function periodDays(period: GoalPeriod, reference: Date, weekStart: number): Date[] {
  const y = reference.getFullYear();
  const m = reference.getMonth();
  let first: Date;
  let count: number;
  if (period === "week") {
    const back = (reference.getDay() - weekStart + 7) % 7;
    first = new Date(y, m, reference.getDate() - back);
    count = 7;
  } else if (period === "month") {
    first = new Date(y, m, 1);
    count = daysInMonth(y, m);
  } else {
    first = new Date(y, 0, 1);
    count = Math.round((new Date(y + 1, 0, 1).getTime() - first.getTime()) / 86_400_000);
  }
  const days: Date[] = [];
  for (let i = 0; i < count; i++) {
    days.push(new Date(first.getFullYear(), first.getMonth(), first.getDate() + i));
  }
  return days;
}

/**
 * Sum of the daily targets over the week, month or year that contains `reference`, or null when
 * the goal sets a target on none of its days. `weekStart` is 0 (Sunday) … 6, by default the
 * device language's.
 */
export function goalTargetForPeriod(
  goal: ActivityGoal | null | undefined,
  period: GoalPeriod,
  reference: Date,
  weekStart = weekStartDay(),
): number | null {
  if (!goal) return null;
  let total: number | null = null;
  for (const day of periodDays(period, reference, weekStart)) {
    const target = goalTargetForDate(goal, day);
    if (target !== null) total = (total ?? 0) + target;
  }
  return total;
}

/** "1h 30m", "2h", "45m", "0m". */
export function formatGoalDuration(minutes: number): string {
  const h = Math.floor(minutes / 60);
  const r = minutes % 60;
  if (h === 0) return `${r}m`;
  return r > 0 ? `${h}h ${r}m` : `${h}h`;
}

const PREFIX: Record<GoalType, string> = { minimum: "Min", maximum: "Max", exact: "Target" };

const UNIT: Record<string, string> = {
  daily: "day",
  workday: "workday",
  weekend: "weekend",
  weekly: "week",
  monthly: "month",
};

function scheduleTotal(schedule: Record<string, number>): number {
  return Object.values(schedule).reduce((sum, v) => sum + (typeof v === "number" && Number.isFinite(v) ? v : 0), 0);
}

/** One-line summary such as "Min 5h/week (MON/WED/FRI)". */
export function goalSummaryLabel(goal: ActivityGoal): string {
  const prefix = PREFIX[goal.goalType] ?? goal.goalType;
  const custom = goal.customSchedule;
  if (goal.periodType === "weekly" && custom?.type === "weekly") {
    const days = Object.entries(custom.schedule)
      .filter(([, v]) => positive(v) !== null)
      .map(([k]) => k.slice(0, 3).toUpperCase());
    return `${prefix} ${formatGoalDuration(scheduleTotal(custom.schedule))}/week (${days.join("/")})`;
  }
  if (goal.periodType === "monthly" && custom?.type === "monthly") {
    const chosen = Object.entries(custom.schedule)
      .filter(([, v]) => positive(v) !== null)
      .map(([k]) => k);
    const numbers = chosen.filter((k) => k !== LAST_DAY_KEY).sort((a, b) => Number(a) - Number(b));
    const dates = chosen.includes(LAST_DAY_KEY) ? [...numbers, "Last"] : numbers;
    const text = dates.length <= 3 ? dates.join("/") : `${dates.length} dates`;
    return `${prefix} ${formatGoalDuration(scheduleTotal(custom.schedule))}/month (${text})`;
  }
  return `${prefix} ${formatGoalDuration(goal.targetMinutes)}/${UNIT[goal.periodType] ?? goal.periodType}`;
}
