import { describe, expect, it } from "vitest";
import {
  addMonths,
  availableMinutes,
  daysOfMonth,
  formatCompactDuration,
  formatDateRange,
  formatDayTotal,
  formatFractionalMinutes,
  formatGoalDuration,
  formatLongDate,
  formatSecondsDuration,
  formatTimeOfDay,
  formatTimeWithSeconds,
  formatWeekdayWithDay,
  isCurrentPeriod,
  localDateString,
  monthsOfYear,
  normalizeTimeZoneName,
  parseLocalDate,
  periodBounds,
  periodHeader,
  readGroupMode,
  shareOfAvailable,
  stepPeriod,
  weekStartDayFor,
  weeksOfMonth,
  weeksOfYear,
  type PeriodKind,
} from "./index";

const d = (text: string) => parseLocalDate(text)!;
const s = (date: Date) => localDateString(date);
// The platform writes thin and narrow no-break spaces around ranges and before AM/PM.
const plain = (text: string) => text.replace(/[\u2009\u202f]/g, " ");

describe("week start and time zone", () => {
  it.each([
    ["en-US", 0],
    ["en-GB", 1],
    ["de", 1],
  ])("%s starts the week on %i", (language, day) => {
    expect(weekStartDayFor(language)).toBe(day);
  });

  it.each([
    ["+05:30", "UTC"],
    ["+05", "Etc/GMT-5"],
    ["-03", "Etc/GMT+3"],
    ["Europe/Berlin", "Europe/Berlin"],
  ])("device zone %s is sent as %s", (name, zone) => {
    expect(normalizeTimeZoneName(name)).toBe(zone);
  });
});

describe("period kinds", () => {
  it.each<[PeriodKind, string, number, string, string]>([
    ["day", "2025-01-06", 1, "2025-01-06", "2025-01-06"],
    ["week", "2025-01-08", 1, "2025-01-06", "2025-01-12"],
    ["week", "2025-01-08", 0, "2025-01-05", "2025-01-11"],
    ["week", "2025-01-05", 1, "2024-12-30", "2025-01-05"],
    ["month", "2024-02-10", 1, "2024-02-01", "2024-02-29"],
    ["quarter", "2025-05-15", 1, "2025-04-01", "2025-06-30"],
    ["quarter", "2025-12-31", 1, "2025-10-01", "2025-12-31"],
    ["year", "2025-07-04", 1, "2025-01-01", "2025-12-31"],
  ])("%s of %s (week start %i) runs %s – %s", (kind, date, weekStart, first, last) => {
    const bounds = periodBounds(kind, d(date), weekStart)!;
    expect([s(bounds.first), s(bounds.last)]).toEqual([first, last]);
  });

  it("bounds a custom range only once both ends are chosen", () => {
    expect(periodBounds("custom", d("2025-01-06"), 1, { start: d("2025-01-01"), end: null })).toBeNull();
    const range = periodBounds("custom", d("2025-01-06"), 1, { start: d("2025-01-01"), end: d("2025-01-03") })!;
    expect([s(range.first), s(range.last)]).toEqual(["2025-01-01", "2025-01-03"]);
  });

  it.each<[PeriodKind, string, -1 | 1, string]>([
    ["day", "2025-03-01", -1, "2025-02-28"],
    ["week", "2025-01-02", -1, "2024-12-26"],
    ["month", "2025-03-31", -1, "2025-02-28"],
    ["month", "2024-03-31", -1, "2024-02-29"],
    ["month", "2025-01-31", 1, "2025-02-28"],
    ["quarter", "2025-05-31", 1, "2025-08-31"],
    ["quarter", "2025-05-31", -1, "2025-02-28"],
    ["year", "2024-02-29", 1, "2025-02-28"],
    ["custom", "2025-05-31", 1, "2025-05-31"],
  ])("%s step from %s by %i gives %s", (kind, date, direction, expected) => {
    expect(s(stepPeriod(kind, d(date), direction))).toBe(expected);
  });

  it("keeps the day when stepping a month back and forth across a short month", () => {
    expect(s(addMonths(addMonths(d("2025-01-30"), 1), 1))).toBe("2025-03-28");
  });

  it.each<[PeriodKind, string, boolean]>([
    ["day", "2025-05-15", true],
    ["day", "2025-05-14", false],
    ["week", "2025-05-12", true],
    ["week", "2025-05-11", false],
    ["month", "2025-05-01", true],
    ["month", "2024-05-15", false],
    ["quarter", "2025-04-01", true],
    ["quarter", "2025-03-31", false],
    ["year", "2025-01-01", true],
    ["custom", "2025-05-15", false],
  ])("%s of %s is current on Thursday 15 May 2025: %s", (kind, date, current) => {
    expect(isCurrentPeriod(kind, d(date), 1, new Date(2025, 4, 15, 12))).toBe(current);
  });
});

describe("enumerations", () => {
  it("splits June 2025 into Monday-started weeks with short ends, whatever the week start", () => {
    const weeks = weeksOfMonth(d("2025-06-15")).map((w) => `${w.first.getDate()}-${w.last.getDate()}`);
    expect(weeks).toEqual(["1-1", "2-8", "9-15", "16-22", "23-29", "30-30"]);
    expect(daysOfMonth(d("2024-02-01"))).toHaveLength(29);
  });

  it("lists the months of the current year up to this month and all of a past one", () => {
    const today = new Date(2025, 4, 15);
    expect(monthsOfYear(2025, today).map(s)).toEqual([
      "2025-01-01",
      "2025-02-01",
      "2025-03-01",
      "2025-04-01",
      "2025-05-01",
    ]);
    expect(monthsOfYear(2024, today)).toHaveLength(12);
  });

  it("runs the current year's weeks from the one holding 1 January to this week", () => {
    const weeks = weeksOfYear(2025, 1, new Date(2025, 0, 15, 9));
    expect(weeks.map((w) => s(w.first))).toEqual(["2024-12-30", "2025-01-06", "2025-01-13"]);
  });

  it("runs a past year's weeks to the one holding 31 December", () => {
    const weeks = weeksOfYear(2024, 0, new Date(2025, 4, 15));
    expect(s(weeks[0].first)).toBe("2023-12-31");
    expect(s(weeks[weeks.length - 1].first)).toBe("2024-12-29");
    expect(weeks).toHaveLength(53);
  });
});

describe("duration formats", () => {
  it.each([
    [0, "0m"],
    [60, "1h"],
    [75, "1h 15m"],
    [59.6, "1h"],
    [125, "2h 5m"],
    [-90, "-1h 30m"],
  ])("compact %d → %s", (minutes, text) => {
    expect(formatCompactDuration(minutes)).toBe(text);
  });

  it.each([
    [null, "No goal"],
    [Number.NaN, "No goal"],
    [0, "0m"],
    [570, "9h 30m"],
  ])("goal %s → %s", (minutes, text) => {
    expect(formatGoalDuration(minutes)).toBe(text);
  });

  it.each([
    [59, "59s"],
    [61, "1m 1s"],
    [3600, "1h 0m 0s"],
    [59.9, "59s"],
    [-5, "0s"],
  ])("seconds %d → %s", (seconds, text) => {
    expect(formatSecondsDuration(seconds)).toBe(text);
  });

  it.each([
    [90.5, "1h 30m 30s"],
    [0.25, "15s"],
    [1.999, "2m 0s"],
  ])("fractional minutes %d → %s", (minutes, text) => {
    expect(formatFractionalMinutes(minutes)).toBe(text);
  });

  it("writes a day total with both parts", () => {
    expect(formatDayTotal(5 * 60_000)).toBe("0h 5m");
    expect(formatDayTotal(125 * 60_000 + 29_000)).toBe("2h 5m");
  });
});

describe("date formats", () => {
  const monday = new Date(2025, 0, 6, 9, 5, 7);
  it.each([
    [formatTimeOfDay, "9:05 AM"],
    [formatTimeWithSeconds, "9:05:07 AM"],
    [formatLongDate, "January 6, 2025"],
    [formatWeekdayWithDay, "6 Mon"],
  ])("%#: formats the English example", (format, text) => {
    expect(plain(format(monday, "en-US"))).toBe(text);
  });

  it("formats a week as a range and falls back to English for an unknown language", () => {
    expect(plain(formatDateRange(d("2025-01-06"), d("2025-01-12"), "en-US"))).toBe("Jan 6 – 12");
    expect(formatLongDate(monday, "not a language!")).toBe("January 6, 2025");
  });

  it.each<[Exclude<PeriodKind, "custom">, string, boolean, string | null, string]>([
    ["day", "2025-01-06", true, "Today", "Jan 6, 2025"],
    ["day", "2025-01-06", false, "Mon", "Jan 6, 2025"],
    ["week", "2025-12-29", false, null, "Dec 29, 2025 – Jan 4, 2026"],
    ["month", "2025-01-06", false, null, "January 2025"],
    ["quarter", "2025-05-15", false, "Q2", "Apr – Jun, 2025"],
    ["year", "2025-05-15", false, null, "2025"],
  ])("%s header of %s", (kind, date, current, label, text) => {
    const bounds = periodBounds(kind, d(date), 1)!;
    const header = periodHeader(kind, bounds, current, "en-US");
    expect({ label: header.label, text: plain(header.text) }).toEqual({ label, text });
  });
});

describe("available minutes", () => {
  const sixOnMonday = new Date(2025, 4, 12, 6, 0);
  it.each([
    ["a whole past week", { start: "2025-05-05", end: "2025-05-11" }, 10080],
    ["the current week at 06:00 on its first day", { start: "2025-05-12", end: "2025-05-18" }, 360],
    ["today at 06:00", { start: "2025-05-12", end: "2025-05-12" }, 360],
    ["a future week", { start: "2025-05-19", end: "2025-05-25" }, 0],
    ["no period", null, 0],
  ])("%s", (_, period, minutes) => {
    expect(availableMinutes(period, sixOnMonday)).toBe(minutes);
  });

  it("writes the share with one decimal and none without available time", () => {
    expect(shareOfAvailable(90, 360)).toBe("25.0");
    expect(shareOfAvailable(90, 0)).toBeNull();
  });
});

describe("group modes", () => {
  it.each([
    ["weekly-group-mode", null, "none"],
    ["weekly-group-mode", "month", "none"],
    ["monthly-group-mode", "month", "month"],
    ["yearly-group-mode", "bogus", "month"],
    ["yearly-group-mode", "week", "week"],
  ] as const)("%s stored as %s reads %s", (key, stored, mode) => {
    if (stored) localStorage.setItem(key, stored);
    expect(readGroupMode(key)).toBe(mode);
  });
});
