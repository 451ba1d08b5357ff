import { describe, expect, it } from "vitest";
import { isoWeekNumber } from "./calendar";
import { formatWeekRange, periodHeader } from "./dateFormats";
import { formatRunningClock, formatSecondsDuration } from "./durations";

const day = (text: string) => {
  const [y, m, d] = text.split("-").map(Number);
  return new Date(y, m - 1, d);
};

describe("one duration format per place", () => {
  it.each([
    [0, "0:00:00", "0s"],
    [16, "0:00:16", "16s"],
    [435, "0:07:15", "7m 15s"],
    [3600, "1:00:00", "1h 0m 0s"],
    [15554, "4:19:14", "4h 19m 14s"],
    [12614, "3:30:14", "3h 30m 14s"],
  ])("%i s: clock %s, total %s", (seconds, clock, total) => {
    expect(formatRunningClock(seconds)).toBe(clock);
    expect(formatSecondsDuration(seconds)).toBe(total);
  });
});

describe("ISO week numbers", () => {
  it.each([
    ["2026-12-28", 53], // Monday of Dec 28, 2026 – Jan 3, 2027
    ["2027-01-03", 53], // its Sunday, already in 2027
    ["2027-01-04", 1],
    ["2026-01-01", 1], // a Thursday: its week is week 1 of 2026
    ["2025-12-29", 1], // the Monday before that Thursday, still in 2025
    ["2015-01-01", 1], // another year starting on a Thursday, which gets 53 weeks
    ["2015-12-31", 53],
    ["2016-01-03", 53],
    ["2021-01-03", 53], // Jan 1, 2021 was a Friday: its days belong to 2020's last week
    ["2021-01-04", 1],
    ["2025-06-09", 24],
  ])("%s is in ISO week %i", (text, week) => {
    expect(isoWeekNumber(day(text))).toBe(week);
  });
});

describe("a week's header writes its year once", () => {
  it.each([
    ["2026-12-28", "2027-01-03", "Dec 28, 2026 – Jan 3, 2027"],
    ["2025-01-06", "2025-01-12", "Jan 6 – 12, 2025"],
    ["2025-03-31", "2025-04-06", "Mar 31 – Apr 6, 2025"],
  ])("%s – %s reads %s", (first, last, text) => {
    const norm = (s: string) => s.replace(/\s/g, " ");
    expect(norm(formatWeekRange(day(first), day(last), "en-US"))).toBe(text);
    expect(norm(periodHeader("week", { first: day(first), last: day(last) }, false, "en-US").text)).toBe(text);
  });
});
