// Runs in Berlin time so the days around the clock changes are 23 and 25 hours long.
import { afterAll, describe, expect, it } from "vitest";
const previousZone = process.env.TZ;
process.env.TZ = "Europe/Berlin";

import { daysWindow, parseLocalDate, periodBounds, periodWindow } from "./index";
import { entryDurationSec, groupByActivity, type GroupableEntry } from "./entryDuration";

afterAll(() => {
  process.env.TZ = previousZone;
});

const day = (text: string) => daysWindow(parseLocalDate(text)!);
const at = (local: string) => new Date(local).getTime();
const iso = (local: string) => new Date(local).toISOString();

function entry(start: string, end: string | null, extra: Partial<GroupableEntry> = {}): GroupableEntry {
  return {
    activity_id: 1,
    activity_name: "Work",
    activity_icon: null,
    activity_icon_color: null,
    start_time: iso(start),
    end_time: end ? iso(end) : null,
    duration: null,
    is_active: false,
    today_start_time: null,
    ...extra,
  };
}

describe("entry duration", () => {
  it("runs in Berlin time", () => {
    expect(new Date(2025, 2, 30, 12).getTimezoneOffset()).toBe(-120);
    expect(new Date(2025, 2, 29, 12).getTimezoneOffset()).toBe(-60);
  });

  const now = at("2025-06-11T10:00:00");
  it.each([
    ["a closed entry", entry("2025-06-10T09:00:00", "2025-06-10T09:30:00"), "2025-06-10", 1800],
    ["23:00–01:00 on its first day", entry("2025-06-10T23:00:00", "2025-06-11T01:00:00"), "2025-06-10", 3600],
    ["23:00–01:00 on its second day", entry("2025-06-10T23:00:00", "2025-06-11T01:00:00"), "2025-06-11", 3600],
    [
      "a running entry from 23:00 yesterday",
      entry("2025-06-10T23:00:00", null, { is_active: true }),
      "2025-06-11",
      36000,
    ],
    [
      "a running entry counted from today_start_time",
      entry("2025-06-10T23:00:00", null, { is_active: true, today_start_time: iso("2025-06-11T00:00:00") }),
      "2025-06-11",
      36000,
    ],
    ["a whole spring-forward day", entry("2025-03-29T22:00:00", "2025-03-31T02:00:00"), "2025-03-30", 23 * 3600],
    ["a whole fall-back day", entry("2025-10-25T22:00:00", "2025-10-27T02:00:00"), "2025-10-26", 25 * 3600],
    ["an entry outside the day", entry("2025-06-09T09:00:00", "2025-06-09T10:00:00"), "2025-06-10", 0],
    ["an end before the start", entry("2025-06-10T10:00:00", "2025-06-10T09:00:00"), "2025-06-10", 0],
    ["only a duration", entry("2025-06-10T09:00:00", null, { duration: 15 }), "2025-06-10", 900],
    ["neither end nor duration", entry("2025-06-10T09:00:00", null), "2025-06-10", 0],
  ])("%s", (_, e, date, seconds) => {
    expect(entryDurationSec(e, now, day(date))).toBe(seconds);
  });

  it("counts a night entry once in each week it touches", () => {
    const e = entry("2025-06-15T23:00:00", "2025-06-16T01:30:00");
    const week = (date: string) => periodWindow(periodBounds("week", parseLocalDate(date)!, 1)!);
    expect(entryDurationSec(e, now, week("2025-06-15"))).toBe(3600);
    expect(entryDurationSec(e, now, week("2025-06-16"))).toBe(5400);
    expect(entryDurationSec(e, now)).toBe(9000);
  });
});

describe("grouping by activity", () => {
  it("adds entries of one activity and orders groups by total, ties by first appearance", () => {
    const now = at("2025-06-10T12:00:00");
    const groups = groupByActivity(
      [
        entry("2025-06-10T08:00:00", "2025-06-10T08:10:00", { activity_id: 2, activity_name: "Read" }),
        entry("2025-06-10T09:00:00", "2025-06-10T09:10:00"),
        entry("2025-06-10T10:00:00", "2025-06-10T10:05:00", { activity_name: "Renamed" }),
        entry("2025-06-10T11:00:00", "2025-06-10T11:10:00", {
          activity_id: 3,
          activity_name: "Walk",
          activity_icon_color: "#10b981",
        }),
        entry("2025-06-10T11:55:00", null, { activity_id: 3, is_active: true }),
      ],
      now,
      day("2025-06-10"),
    );
    expect(
      groups.map((g) => [g.activityId, g.activityName, g.totalSec, g.count, g.isActive, g.activityIconColor]),
    ).toEqual([
      [1, "Work", 900, 2, false, "#6b7280"],
      [3, "Walk", 900, 2, true, "#10b981"],
      [2, "Read", 600, 1, false, "#6b7280"],
    ]);
  });
});
