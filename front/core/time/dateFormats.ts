// Dates and times written in the device language through the platform's locale formatting.
import { quarterOf, type PeriodBounds, type PeriodKind } from "./periodKinds";

export function deviceLanguage(): string {
  return (typeof navigator !== "undefined" && navigator.language) || "en";
}

const formatters = new Map<string, Intl.DateTimeFormat>();

/** A cached formatter; an unknown language falls back to English. */
function formatter(language: string, options: Intl.DateTimeFormatOptions): Intl.DateTimeFormat {
  const key = `${language}|${JSON.stringify(options)}`;
  let found = formatters.get(key);
  if (!found) {
    try {
      found = new Intl.DateTimeFormat(language, options);
    } catch {
      found = new Intl.DateTimeFormat("en", options);
    }
    formatters.set(key, found);
  }
  return found;
}

function make(options: Intl.DateTimeFormatOptions) {
  return (date: Date, language: string = deviceLanguage()): string => formatter(language, options).format(date);
}

export const formatTimeOfDay = make({ hour: "numeric", minute: "2-digit" });
export const formatTimeWithSeconds = make({ hour: "numeric", minute: "2-digit", second: "2-digit" });
export const formatLongDate = make({ year: "numeric", month: "long", day: "numeric" });
export const formatWeekdayLong = make({ weekday: "long" });
export const formatWeekdayShort = make({ weekday: "short" });
export const formatMonthYear = make({ year: "numeric", month: "long" });
export const formatMonthLong = make({ month: "long" });
export const formatMonthShort = make({ month: "short" });
export const formatShortDate = make({ month: "short", day: "numeric" });
export const formatWeekdayWithDate = make({ weekday: "short", month: "short", day: "numeric" });
export const formatWeekdayWithDay = make({ weekday: "short", day: "numeric" });
export const formatYear = make({ year: "numeric" });
/** Day numeric, month short and year: "Jan 6, 2025". */
export const formatDayMonthYear = make({ year: "numeric", month: "short", day: "numeric" });

/** "Jan 6 – 12" through the platform's range formatting, else two short dates joined by " – ". */
export function formatDateRange(start: Date, end: Date, language: string = deviceLanguage()): string {
  try {
    const f = formatter(language, { month: "short", day: "numeric" }) as Intl.DateTimeFormat & {
      formatRange?: (a: Date, b: Date) => string;
    };
    if (typeof f.formatRange === "function") return f.formatRange(start, end);
  } catch {
    // Fall through to the plain form.
  }
  return `${formatShortDate(start, language)} – ${formatShortDate(end, language)}`;
}

/**
 * A week's bounds with the year written once: "Jan 6 – 12, 2025", and both years when the week
 * crosses one: "Dec 28, 2026 – Jan 3, 2027".
 */
export function formatWeekRange(start: Date, end: Date, language: string = deviceLanguage()): string {
  try {
    const f = formatter(language, { year: "numeric", month: "short", day: "numeric" }) as Intl.DateTimeFormat & {
      formatRange?: (a: Date, b: Date) => string;
    };
    if (typeof f.formatRange === "function") return f.formatRange(start, end);
  } catch {
    // Fall through to the plain form.
  }
  if (start.getFullYear() !== end.getFullYear())
    return `${formatDayMonthYear(start, language)} – ${formatDayMonthYear(end, language)}`;
  return `${formatDateRange(start, end, language)}, ${formatYear(end, language)}`;
}

/** The navigator's header: an optional small label above (or before) the main text. */
export interface PeriodHeader {
  label: string | null;
  text: string;
}

export function periodHeader(
  kind: Exclude<PeriodKind, "custom">,
  bounds: PeriodBounds,
  isCurrent: boolean,
  language: string = deviceLanguage(),
): PeriodHeader {
  const { first, last } = bounds;
  switch (kind) {
    case "day":
      return {
        label: isCurrent ? "Today" : formatWeekdayShort(first, language),
        text: `${formatShortDate(first, language)}, ${formatYear(first, language)}`,
      };
    case "week":
      return { label: null, text: formatWeekRange(first, last, language) };
    case "month":
      return { label: null, text: formatMonthYear(first, language) };
    case "quarter":
      return {
        label: `Q${quarterOf(first)}`,
        text: `${formatMonthShort(first, language)} – ${formatMonthShort(last, language)}, ${formatYear(first, language)}`,
      };
    case "year":
      return { label: null, text: formatYear(first, language) };
  }
}
