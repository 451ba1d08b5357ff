// Local calendar arithmetic on "yyyy-MM-dd" dates. Every date is a local midnight, so steps move
// by calendar days and months, never by fixed hours (days around a clock change are 23 or 25 h).
import { localDateString, localMidnight } from "@front/core/time/dates";

export { localDateString, localMidnight };

const DATE_TEXT = /^(\d{4})-(\d{2})-(\d{2})$/;

/** The local midnight of a "yyyy-MM-dd" date, or null when the text is not a real date. */
export function parseLocalDate(text: string | null | undefined): Date | null {
  const match = text ? DATE_TEXT.exec(text) : null;
  if (!match) return null;
  const [year, month, day] = [Number(match[1]), Number(match[2]), Number(match[3])];
  const date = new Date(year, month - 1, day);
  if (date.getFullYear() !== year || date.getMonth() !== month - 1 || date.getDate() !== day) return null;
  return date;
}

export function addDays(date: Date, days: number): Date {
  return new Date(date.getFullYear(), date.getMonth(), date.getDate() + days);
}

export function daysInMonth(year: number, monthIndex: number): number {
  return new Date(year, monthIndex + 1, 0).getDate();
}

/** Moves by whole months, keeping the day of the month but clamping it to a shorter month's end. */
export function addMonths(date: Date, months: number): Date {
  const target = new Date(date.getFullYear(), date.getMonth() + months, 1);
  const day = Math.min(date.getDate(), daysInMonth(target.getFullYear(), target.getMonth()));
  return new Date(target.getFullYear(), target.getMonth(), day);
}

export function addYears(date: Date, years: number): Date {
  return addMonths(date, years * 12);
}

export function sameDay(a: Date, b: Date): boolean {
  return a.getFullYear() === b.getFullYear() && a.getMonth() === b.getMonth() && a.getDate() === b.getDate();
}

/** Calendar days from a to b (b − a), counted on dates so clock changes do not matter. */
export function dayDifference(a: Date, b: Date): number {
  return Math.round(
    (Date.UTC(b.getFullYear(), b.getMonth(), b.getDate()) - Date.UTC(a.getFullYear(), a.getMonth(), a.getDate())) /
      86_400_000,
  );
}

/** The last day on or before the date that falls on the week start day. */
export function startOfWeek(date: Date, weekStartDay: number): Date {
  const back = (date.getDay() - weekStartDay + 7) % 7;
  return addDays(date, -back);
}

/**
 * The ISO 8601 week number: weeks start on Monday and week 1 is the one holding the year's first
 * Thursday, so Dec 28, 2026 – Jan 3, 2027 is week 53 of 2026.
 */
export function isoWeekNumber(date: Date): number {
  const thursday = addDays(date, 3 - ((date.getDay() + 6) % 7));
  const jan1 = new Date(thursday.getFullYear(), 0, 1);
  return Math.floor(dayDifference(jan1, thursday) / 7) + 1;
}

/** A span of time as [start, end) in epoch milliseconds. */
export interface TimeWindow {
  start: number;
  end: number;
}

/** The instants of the local calendar days first..last: midnight to the next day's midnight. */
export function daysWindow(first: Date, last: Date = first): TimeWindow {
  return { start: localMidnight(first).getTime(), end: addDays(last, 1).getTime() };
}
