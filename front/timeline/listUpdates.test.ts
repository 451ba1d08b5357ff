import { describe, expect, it } from "vitest";
import type { TimeEntry } from "@front/core/api/types";
import { applyBoundary, applyEntryChange, applySplit } from "./listUpdates";

const e = (id: number, start: string, end: string, activity = 1) =>
  ({
    id,
    activity_id: activity,
    start_time: `2025-03-10T${start}:00.000Z`,
    end_time: `2025-03-10T${end}:00.000Z`,
  }) as TimeEntry;
const ids = (list: TimeEntry[]) => list.map((x) => x.id);

describe("list updates from edit answers", () => {
  const day = [e(3, "12:00", "13:00"), e(2, "10:00", "11:00"), e(1, "09:00", "10:00")];

  it("drops the merged entries and puts the answer in its place, newest first", () => {
    const merged = e(2, "09:00", "11:00", 7);
    expect(ids(applyEntryChange(day, { entry: merged, merged_entry_ids: [1] }))).toEqual([3, 2]);
    const added = e(9, "13:30", "14:00");
    expect(ids(applyEntryChange(day, { entry: added, merged_entry_ids: [] }))).toEqual([9, 3, 2, 1]);
  });

  it("replaces the split entry by its two parts", () => {
    const next = applySplit(day, 2, { first_entry: e(2, "10:00", "10:30"), second_entry: e(8, "10:30", "11:00", 5) });
    expect(ids(next)).toEqual([3, 8, 2, 1]);
  });

  it("moves a shared boundary on both entries", () => {
    const moved = applyBoundary(day, {
      entryId: 1,
      boundary: "end",
      time: Date.parse("2025-03-10T10:15:00Z"),
      neighbourId: 2,
    });
    expect(moved.find((x) => x.id === 1)!.end_time).toBe("2025-03-10T10:15:00.000Z");
    expect(moved.find((x) => x.id === 2)!.start_time).toBe("2025-03-10T10:15:00.000Z");
  });
});
