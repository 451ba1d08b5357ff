import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { TimeEntry } from "@front/core/api/types";
import { blockHeight, dayBounds, dayItems, displayEntries, gapHeight, parseLocalDate } from "./dayItems";

let nextId = 1;
function entry(start: string, end: string | null, extra: Partial<TimeEntry> = {}): TimeEntry {
  return {
    id: nextId++,
    activity_id: 1,
    activity_name: "Work",
    activity_icon: null,
    activity_icon_color: null,
    start_time: new Date(start).toISOString(),
    end_time: end ? new Date(end).toISOString() : null,
    duration: null,
    is_active: end === null,
    today_start_time: null,
    created_at: "",
    updated_at: "",
    ...extra,
  };
}

const day = dayBounds("2025-03-10");
const at = (time: string) => new Date(`2025-03-10T${time}`).getTime();

describe("display entries", () => {
  it("clips to the day, drops other days and duplicates, and puts the running entry first", () => {
    const yesterday = entry("2025-03-09T23:00:00", "2025-03-10T01:00:00");
    const earlier = entry("2025-03-09T20:00:00", "2025-03-09T21:00:00");
    const touching = entry("2025-03-09T22:00:00", "2025-03-10T00:00:00");
    const morning = entry("2025-03-10T08:00:00", "2025-03-10T09:00:00");
    const running = entry("2025-03-10T07:00:00", null);
    const noEnd = { ...entry("2025-03-10T10:00:00", "2025-03-10T10:00:00"), end_time: null, is_active: false };
    const shown = displayEntries([yesterday, earlier, touching, morning, morning, running, noEnd], day, at("12:00:00"));
    expect(shown.map((e) => [e.id, e.start, e.end])).toEqual([
      [running.id, at("07:00:00"), at("12:00:00")],
      [noEnd.id, at("10:00:00"), at("11:00:00")],
      [morning.id, at("08:00:00"), at("09:00:00")],
      [yesterday.id, day.start, at("01:00:00")],
    ]);
  });
});

describe("day items", () => {
  const a = { id: 1, start: at("11:00:00"), end: at("12:00:00") };
  const b = { id: 2, start: at("10:00:00"), end: at("11:00:00") };
  const c = { id: 3, start: at("08:00:00"), end: at("09:00:00") };
  const d = { id: 4, start: at("07:00:00"), end: at("08:30:00") };
  const shown = [a, b, c, d].map((x) => ({ ...x, entry: {} as TimeEntry, isActive: false }));

  it("draws gaps, shared boundaries, and nothing for overlaps", () => {
    expect(dayItems(shown).map((i) => i.kind)).toEqual(["entry", "boundary", "entry", "gap", "entry", "entry"]);
  });

  it.each([
    { drag: { entryId: 2, edge: "top" as const, shared: false }, closing: true },
    { drag: { entryId: 1, edge: "bottom" as const, shared: false }, closing: true },
    { drag: { entryId: 2, edge: "top" as const, shared: true }, closing: false },
  ])("keeps a zero gap drawn while a drag closes it: $drag", ({ drag, closing }) => {
    const kinds = dayItems(shown, drag).map((i) => i.kind);
    expect(kinds[1]).toBe(closing ? "gap" : "boundary");
  });
});

describe("heights", () => {
  it.each([
    { what: "20-minute entry", minutes: 20, px: 90 },
    { what: "2-hour entry", minutes: 120, px: 240 },
    { what: "10-minute gap", minutes: 10, px: 90 },
    { what: "3-hour gap", minutes: 180, px: 360 },
    { what: "31 minutes", minutes: 31, px: 90 },
    { what: "50 minutes", minutes: 50, px: 100 },
  ])("$what is $px px", ({ minutes, px }) => {
    expect(blockHeight(minutes * 60_000)).toBe(px);
  });

  it("shrinks a gap that is being closed to 40 px", () => {
    expect(gapHeight(3 * 3_600_000, true)).toBe(40);
  });
});

describe("calendar days", () => {
  it("rejects dates that do not exist", () => {
    expect(parseLocalDate("2025-02-30")).toBeNull();
    expect(parseLocalDate("2025-2-3")).toBeNull();
    expect(parseLocalDate("2024-02-29")).not.toBeNull();
  });

  describe("in Berlin", () => {
    const zone = process.env.TZ;
    beforeAll(() => {
      process.env.TZ = "Europe/Berlin";
    });
    afterAll(() => {
      process.env.TZ = zone;
    });

    it.each([
      { date: "2025-03-30", hours: 23 },
      { date: "2025-10-26", hours: 25 },
      { date: "2025-06-01", hours: 24 },
    ])("$date lasts $hours hours", ({ date, hours }) => {
      const bounds = dayBounds(date);
      expect(bounds.end + 1 - bounds.start).toBe(hours * 3_600_000);
    });

    it("clips an entry over the spring change to the 23-hour day", () => {
      const bounds = dayBounds("2025-03-30");
      const long = entry("2025-03-29T22:00:00+01:00", "2025-03-31T01:00:00+02:00");
      const [shown] = displayEntries([long], bounds, Date.now());
      expect((shown.end - shown.start + 1) / 3_600_000).toBe(23);
    });
  });
});
