// Rules of the daily, weekly and monthly goal views: the planned-time donut, the activity stripes,
// the week number and the daily page's date moves.
import type { Activity, Area } from "@front/core/api/types";
import { addDays, colorFromAreas, daysInMonth, sameDay } from "@front/statistics/periods";

export type GoalField = "dailyGoalMinutes" | "weeklyGoalMinutes" | "monthlyGoalMinutes";

export const FREE_TIME_COLOR = "#e5e7eb";
export const RUNNING_COLOR = "#ef4444";
export const UNKNOWN_AREA_COLOR = "#6b7280";

export interface GoalSlice {
  key: string;
  name: string;
  value: number;
  color: string;
  gradient: string[] | null;
}

export interface GoalDistribution {
  slices: GoalSlice[];
  scheduled: number;
  free: number;
}

export function goalOf(activity: Activity, field: GoalField): number | null {
  const value = activity[field];
  return typeof value === "number" && Number.isFinite(value) ? value : null;
}

/** One slice per activity with a goal above 0, and "Free Time" for what the goals leave of the period. */
export function goalDistribution(
  activities: readonly Activity[],
  field: GoalField,
  areas: readonly Area[],
  periodMinutes: number,
): GoalDistribution {
  const slices: GoalSlice[] = [];
  let scheduled = 0;
  for (const activity of activities) {
    const goal = goalOf(activity, field) ?? 0;
    scheduled += goal;
    if (goal <= 0) continue;
    const fill = colorFromAreas(activity, areas);
    slices.push({
      key: `a${activity.id}`,
      name: activity.name,
      value: goal,
      color: fill.color,
      gradient: fill.gradient_colors,
    });
  }
  const free = periodMinutes - scheduled;
  if (free > 0) slices.push({ key: "free", name: "Free Time", value: free, color: FREE_TIME_COLOR, gradient: null });
  return { slices, scheduled, free };
}

/** The left-edge stripe of an activity button as a CSS background. */
export function activityStripe(
  activity: Pick<Activity, "assignments">,
  areas: readonly Area[],
  running: boolean,
): string {
  if (running) return RUNNING_COLOR;
  const assignments = activity.assignments ?? [];
  if (assignments.length === 0) return "transparent";
  const colorOf = new Map(areas.map((a) => [a.id, a.color]));
  if (assignments.length === 1) return colorOf.get(assignments[0].area_id) || "transparent";
  let from = 0;
  const stops = assignments.map((a) => {
    const to = Math.min(100, from + Math.max(0, a.percentage));
    const stop = `${colorOf.get(a.area_id) || UNKNOWN_AREA_COLOR} ${from}% ${to}%`;
    from = to;
    return stop;
  });
  if (from < 100) stops.push(`transparent ${from}% 100%`);
  return `linear-gradient(to bottom, ${stops.join(", ")})`;
}

/** Week number with Sunday-started weeks, week 1 holding 1 January. */
export function sundayWeekNumber(date: Date): number {
  const jan1 = new Date(date.getFullYear(), 0, 1);
  const dayOfYear = Math.round(
    (Date.UTC(date.getFullYear(), date.getMonth(), date.getDate()) - Date.UTC(date.getFullYear(), 0, 1)) / 86_400_000,
  );
  return Math.floor((dayOfYear + jan1.getDay()) / 7) + 1;
}

export function scheduledCountText(n: number): string {
  return `${n} ${n === 1 ? "activity" : "activities"} scheduled`;
}

export function monthDays(date: Date): number {
  return daysInMonth(date.getFullYear(), date.getMonth());
}

/** The daily page's selected date and whether it follows today across midnight. */
export interface DayFollow {
  date: Date;
  followToday: boolean;
}

export function previousDay(state: DayFollow): DayFollow {
  return { date: addDays(state.date, -1), followToday: false };
}

export function nextDay(state: DayFollow, today: Date): DayFollow {
  const date = addDays(state.date, 1);
  return { date, followToday: sameDay(date, today) ? true : state.followToday };
}

/** At midnight a page that follows today moves to the new day; one the user moved elsewhere stays. */
export function rollOver(state: DayFollow, today: Date): DayFollow {
  return state.followToday && !sameDay(state.date, today) ? { date: today, followToday: true } : state;
}
