// The lists of days, weeks and months that the history and the goal views walk through.
import { addDays, daysInMonth, localMidnight, startOfWeek } from "@front/core/time/calendar";
import type { PeriodBounds } from "@front/core/time/periodKinds";

/** The seven dates of the week that starts on `first`. */
export function daysOfWeek(first: Date): Date[] {
  return Array.from({ length: 7 }, (_, i) => addDays(first, i));
}

/** Day 1 to the last day of the date's month. */
export function daysOfMonth(date: Date): Date[] {
  const count = daysInMonth(date.getFullYear(), date.getMonth());
  return Array.from({ length: count }, (_, i) => new Date(date.getFullYear(), date.getMonth(), i + 1));
}

/** The Monday-started weeks inside the date's month, whatever the week start; the ends may be short. */
export function weeksOfMonth(date: Date): PeriodBounds[] {
  const weeks: PeriodBounds[] = [];
  for (const day of daysOfMonth(date)) {
    const current = weeks[weeks.length - 1];
    if (!current || (day.getDay() === 1 && day.getDate() !== 1)) weeks.push({ first: day, last: day });
    else current.last = day;
  }
  return weeks;
}

/** 1 January, 1 February, … up to today's month in the current year, else up to December. */
export function monthsOfYear(year: number, today: Date = new Date()): Date[] {
  const lastMonth = year === today.getFullYear() ? today.getMonth() : 11;
  return Array.from({ length: lastMonth + 1 }, (_, m) => new Date(year, m, 1));
}

/**
 * The weeks of a year from the one holding 1 January (it may begin in December) to the one holding
 * today (current year) or 31 December, without weeks that begin after today.
 */
export function weeksOfYear(year: number, weekStartDay: number, today: Date = new Date()): PeriodBounds[] {
  const todayStart = localMidnight(today);
  const lastDay = year === today.getFullYear() ? todayStart : new Date(year, 11, 31);
  const lastWeekStart = startOfWeek(lastDay, weekStartDay);
  const weeks: PeriodBounds[] = [];
  for (let first = startOfWeek(new Date(year, 0, 1), weekStartDay); first <= lastWeekStart; first = addDays(first, 7)) {
    if (first > todayStart) break;
    weeks.push({ first, last: addDays(first, 6) });
  }
  return weeks;
}
