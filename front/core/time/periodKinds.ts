// The six period kinds: how each is bounded, stepped and recognised as current.
import {
  addDays,
  addMonths,
  addYears,
  daysInMonth,
  daysWindow,
  localMidnight,
  sameDay,
  startOfWeek,
  type TimeWindow,
} from "./calendar";

export type PeriodKind = "day" | "week" | "month" | "quarter" | "year" | "custom";

export const PERIOD_KINDS: readonly PeriodKind[] = ["day", "week", "month", "quarter", "year", "custom"];

export interface PeriodKindInfo {
  label: string;
  /** Label of the button that returns to the current period; null when the kind has none. */
  backToCurrent: string | null;
}

export const PERIOD_KIND_INFO: Record<PeriodKind, PeriodKindInfo> = {
  day: { label: "Day", backToCurrent: "Today" },
  week: { label: "Week", backToCurrent: "This week" },
  month: { label: "Month", backToCurrent: "This month" },
  quarter: { label: "Quarter", backToCurrent: "This quarter" },
  year: { label: "Year", backToCurrent: "This year" },
  custom: { label: "Custom", backToCurrent: null },
};

export interface CustomRange {
  start: Date | null;
  end: Date | null;
}

/** First and last calendar day of a period, as local midnights. */
export interface PeriodBounds {
  first: Date;
  last: Date;
}

/** The quarter 1..4 of a date. */
export function quarterOf(date: Date): number {
  return Math.floor(date.getMonth() / 3) + 1;
}

/**
 * The period of a kind that contains the date. For "custom" the chosen range is returned, or null
 * while either end is missing.
 */
export function periodBounds(
  kind: PeriodKind,
  date: Date,
  weekStartDay: number,
  custom?: CustomRange,
): PeriodBounds | null {
  const day = localMidnight(date);
  switch (kind) {
    case "day":
      return { first: day, last: day };
    case "week": {
      const first = startOfWeek(day, weekStartDay);
      return { first, last: addDays(first, 6) };
    }
    case "month":
      return {
        first: new Date(day.getFullYear(), day.getMonth(), 1),
        last: new Date(day.getFullYear(), day.getMonth(), daysInMonth(day.getFullYear(), day.getMonth())),
      };
    case "quarter": {
      const firstMonth = (quarterOf(day) - 1) * 3;
      return {
        first: new Date(day.getFullYear(), firstMonth, 1),
        last: new Date(day.getFullYear(), firstMonth + 2, daysInMonth(day.getFullYear(), firstMonth + 2)),
      };
    }
    case "year":
      return { first: new Date(day.getFullYear(), 0, 1), last: new Date(day.getFullYear(), 11, 31) };
    case "custom":
      if (!custom?.start || !custom.end) return null;
      return { first: localMidnight(custom.start), last: localMidnight(custom.end) };
  }
}

/** The instants a period covers, [first day 00:00, the day after the last day 00:00). */
export function periodWindow(bounds: PeriodBounds): TimeWindow {
  return daysWindow(bounds.first, bounds.last);
}

/** The date one period earlier (direction −1) or later (+1); "custom" does not step. */
export function stepPeriod(kind: PeriodKind, date: Date, direction: -1 | 1): Date {
  switch (kind) {
    case "day":
      return addDays(date, direction);
    case "week":
      return addDays(date, 7 * direction);
    case "month":
      return addMonths(date, direction);
    case "quarter":
      return addMonths(date, 3 * direction);
    case "year":
      return addYears(date, direction);
    case "custom":
      return localMidnight(date);
  }
}

/** Whether the period of the date is the one that contains today; a custom range never is. */
export function isCurrentPeriod(kind: PeriodKind, date: Date, weekStartDay: number, today: Date = new Date()): boolean {
  if (kind === "custom") return false;
  if (kind === "day") return sameDay(date, today);
  const selected = periodBounds(kind, date, weekStartDay);
  const current = periodBounds(kind, today, weekStartDay);
  return selected !== null && current !== null && sameDay(selected.first, current.first);
}

export function isPeriodKind(value: unknown): value is PeriodKind {
  return typeof value === "string" && (PERIOD_KINDS as readonly string[]).includes(value);
}
