import { describe, expect, it } from "vitest";
import { durationLine, initialTimes, parseTimeOfDay } from "./addEntryRules";
import { canSplit, splitSlider, splitTicks, thumbPercent } from "./splitRules";
import { dayTotal, durationWithSeconds, durationWithoutSeconds, shortDuration } from "./timeFormats";
import { entryBackground, lighten } from "./entryBackground";
import type { Activity, Area } from "@front/core/api/types";

describe("split slider", () => {
  it("is missing for 1.5 seconds and offers 1 and 2 seconds for a 3-second entry, starting at 1", () => {
    expect(canSplit(0, 1500)).toBe(false);
    expect(splitSlider(1)).toBeNull();
    expect(splitSlider(3)).toEqual({ n: 3, min: 1, max: 2, initial: 1, disabled: false });
  });

  it.each([
    { n: 2, s: 1, percent: 50 },
    { n: 3, s: 1, percent: 100 / 3 },
    { n: 3, s: 2, percent: 200 / 3 },
    { n: 10, s: 1, percent: 10 },
    { n: 10, s: 9, percent: 90 },
  ])("puts the thumb of offset $s of $n at $percent %", ({ n, s, percent }) => {
    expect(thumbPercent(n, s)).toBeCloseTo(percent);
  });

  it.each([
    { n: 3, count: 4 },
    { n: 60, count: 61 },
    { n: 3600, count: 61 },
  ])("draws $count ticks over $n seconds, the ends accented", ({ n, count }) => {
    const ticks = splitTicks(n);
    expect(ticks).toHaveLength(count);
    expect(ticks[0]).toEqual({ percent: 0, accent: true });
    expect(ticks[count - 1]).toEqual({ percent: 100, accent: true });
    expect(ticks.slice(1, -1).every((t) => !t.accent)).toBe(true);
  });
});

describe("add entry", () => {
  const past = new Date(2025, 2, 10);
  const today = new Date(2025, 2, 12);
  const tenPm = new Date(2025, 2, 12, 22, 0, 0);

  it.each([
    { day: past, start: "09:00", end: "10:00", expected: { ok: true, seconds: 3600 } },
    { day: past, start: "09:00:30", end: "09:00", expected: { ok: false, error: "End must be after start" } },
    { day: past, start: "09:00", end: "09:00:00", expected: { ok: false, error: "End must be after start" } },
    { day: today, start: "23:00", end: "23:30", expected: { ok: false, error: "End time cannot be in the future" } },
    { day: today, start: "21:00", end: "22:00", expected: { ok: true, seconds: 3600 } },
  ])("$start–$end", ({ day, start, end, expected }) => {
    expect(durationLine(day, start, end, tenPm)).toMatchObject(expected);
  });

  it("opens an hour back, never before midnight", () => {
    expect(initialTimes(new Date(2025, 2, 12, 14, 5))).toEqual({ start: "13:05", end: "14:05" });
    expect(initialTimes(new Date(2025, 2, 12, 0, 20))).toEqual({ start: "00:00", end: "00:20" });
  });

  it("reads times with and without seconds", () => {
    expect(parseTimeOfDay("07:08")).toBe(7 * 3600 + 8 * 60);
    expect(parseTimeOfDay("07:08:09")).toBe(7 * 3600 + 8 * 60 + 9);
    expect(parseTimeOfDay("24:00")).toBeNull();
    expect(parseTimeOfDay("")).toBeNull();
  });
});

describe("formats", () => {
  it.each([
    { s: 3903, withS: "1h 5m 3s", without: "1h 5m", short: "1h 5m", split: "1h 5m" },
    { s: 303, withS: "5m 3s", without: "5m", short: "5m 3s", split: "5m 3s" },
    { s: 7200, withS: "2h 0m 0s", without: "2h 0m", short: "2h", split: "2h 0m" },
    { s: 300, withS: "5m 0s", without: "5m", short: "5m", split: "5m" },
    { s: 42, withS: "0m 42s", without: "0m", short: "42s", split: "42s" },
  ])("$s seconds", ({ s, withS, without, short, split }) => {
    expect([durationWithSeconds(s), durationWithoutSeconds(s), shortDuration(s), shortDuration(s, true)]).toEqual([
      withS,
      without,
      short,
      split,
    ]);
  });

  it("writes the day total in rounded minutes", () => {
    expect(dayTotal((3 * 60 + 25) * 60_000 + 20_000)).toBe("3h 25m");
    expect(dayTotal(40 * 60_000 - 20_000)).toBe("0h 40m");
  });
});

describe("entry background", () => {
  const activity = (id: number, areaIds: number[]): Activity =>
    ({ id, assignments: areaIds.map((area_id) => ({ area_id, percentage: 50 })) }) as Activity;
  const areas: Area[] = [
    { id: 1, name: "Work", color: "#ef4444" },
    { id: 2, name: "Health", color: "#10b981" },
  ];

  it.each([
    { hex: "#ef4444", theme: "light", out: "#fde8e8" },
    { hex: "#ef4444", theme: "dark", out: "#452232" },
    { hex: "#000000", theme: "dark", out: "#151525" },
  ] as const)("lightens $hex for the $theme theme", ({ hex, theme, out }) => {
    expect(lighten(hex, theme)).toBe(out);
  });

  it("draws one area plainly, several as a gradient, none in the palette colour, unknown plain", () => {
    expect(entryBackground(5, [activity(5, [1])], areas, "light")).toBe("#fde8e8");
    expect(entryBackground(5, [activity(5, [1, 99, 2])], areas, "light")).toBe(
      "linear-gradient(135deg, #fde8e8, #e1f6ef)",
    );
    expect(entryBackground(30, [activity(30, [])], areas, "light")).toBe(lighten("#3b82f6", "light"));
    expect(entryBackground(7, [], areas, "dark")).toBe("#1e1e36");
  });
});
