import { describe, expect, it } from "vitest";
import type { TimeEntry } from "../api/types";
import { timelineEffect, todaysPartSeconds, trackingEffect, type TrackingSlice } from "./effects";

// Times are local (the suite runs with TZ=UTC, but nothing here depends on it).
const at = (h: number, m = 0, dayOffset = 0) => new Date(2025, 2, 10 + dayOffset, h, m).toISOString();

function entry(id: number, activityId: number, start: string, end: string | null = null): TimeEntry {
  return {
    id,
    activity_id: activityId,
    activity_name: `A${activityId}`,
    activity_icon: null,
    activity_icon_color: null,
    start_time: start,
    end_time: end,
    duration: null,
    is_active: end === null,
    today_start_time: null,
    created_at: start,
    updated_at: start,
  };
}

const now = new Date(2025, 2, 10, 12, 0);
const running = entry(5, 1, at(9));
const base: TrackingSlice = { currentEntry: running, isLoading: true, error: "old" };

describe("trackingEffect", () => {
  const started = entry(6, 2, at(11));
  it.each([
    ["current_state", { entry: started }, started, false, true],
    ["tracking_started", { entry: started }, started, true, true],
    ["tracking_stopped", { entry: entry(5, 1, at(9), at(10)) }, null, true, true],
    ["tracking_switched", { old_entry: entry(5, 1, at(9), at(10)), new_entry: started }, started, true, true],
    ["entry_deleted", { entry_id: 5 }, null, true, true],
    ["entry_deleted", { entry_id: 99 }, running, true, false],
    ["entry_activity_replaced", { entry: started, merged_entry_ids: [5] }, started, true, true],
    ["entry_activity_replaced", { entry: started }, running, true, false],
    ["entry_split", { first_entry: entry(5, 1, at(9), at(10)), second_entry: started }, started, true, true],
    ["entries_adjusted", { entry: entry(5, 1, at(9), at(10)), removed_entry_ids: [5] }, null, true, true],
    ["entries_adjusted", { entry: started, removed_entry_ids: [5] }, started, true, true],
    ["entries_adjusted", { removed_entry_ids: [8] }, running, true, false],
    ["entry_created", {}, running, true, false],
    ["entries_restored", { entries: [], removed_entry_ids: [5] }, null, true, true],
    ["entries_restored", { entries: [started], removed_entry_ids: [8] }, running, true, false],
    ["catalogue_changed", {}, running, true, false],
  ])("%s (case %#)", (type, fields, current, refresh, clearsError) => {
    const effect = trackingEffect(base, { type, ...fields }, now);
    expect(effect.state.currentEntry).toEqual(current);
    expect(effect.refresh).toBe(refresh);
    expect(effect.catalogue ?? false).toBe(type === "catalogue_changed");
    expect(effect.state.error).toBe(clearsError ? null : "old");
  });

  it("current_state also ends loading", () => {
    expect(trackingEffect(base, { type: "current_state", entry: null }).state.isLoading).toBe(false);
  });

  it("an error message sets the error; pomodoro and unknown types change nothing", () => {
    expect(trackingEffect(base, { type: "error", message: "Boom" }).state.error).toBe("Boom");
    const pomodoro = trackingEffect(base, { type: "pomodoro_state_changed", state: {} });
    expect(pomodoro.pomodoro).toBe(true);
    expect(pomodoro.state).toBe(base);
    const unknown = trackingEffect(base, { type: "mystery" });
    expect(unknown.unknown).toBe(true);
    expect(unknown.state).toBe(base);
  });

  it("a stop of an entry from 23:50 yesterday to 00:10 adds 600 seconds", () => {
    const effect = trackingEffect(
      base,
      { type: "tracking_stopped", entry: entry(5, 3, at(23, 50, -1), at(0, 10)) },
      now,
    );
    expect(effect.addTracked).toEqual({ activityId: 3, seconds: 600 });
    expect(todaysPartSeconds(entry(1, 1, at(11), at(10)), now)).toBe(0);
  });
});

describe("timelineEffect", () => {
  const day = new Date(2025, 2, 10, 8);
  const a = entry(1, 1, at(8), at(9));
  const b = entry(2, 1, at(9), at(10));
  const list = [b, a];

  it.each([
    ["tracking_started today adds and sorts", { type: "tracking_started", entry: entry(3, 2, at(11)) }, [3, 2, 1]],
    [
      "tracking_started on another day is ignored",
      { type: "tracking_started", entry: entry(3, 2, at(11, 0, 2)) },
      [2, 1],
    ],
    ["tracking_stopped never adds", { type: "tracking_stopped", entry: entry(9, 2, at(11), at(12)) }, [2, 1]],
    [
      "tracking_switched replaces the old and adds the new",
      { type: "tracking_switched", old_entry: { ...b, end_time: at(10, 30) }, new_entry: entry(4, 3, at(10, 30)) },
      [4, 2, 1],
    ],
    ["entry_deleted removes", { type: "entry_deleted", entry_id: 1 }, [2]],
    [
      "entry_activity_replaced removes merged ids",
      { type: "entry_activity_replaced", entry: { ...b, start_time: at(8) }, merged_entry_ids: [1] },
      [2],
    ],
    [
      "entry_split replaces with both halves",
      { type: "entry_split", first_entry: entry(2, 1, at(9), at(9, 30)), second_entry: entry(5, 2, at(9, 30), at(10)) },
      [5, 2, 1],
    ],
    ["entries_adjusted removes ids", { type: "entries_adjusted", removed_entry_ids: [2], entry: a }, [1]],
    [
      "entries_restored brings back ids, drops removed ones and moves off the day what left it",
      {
        type: "entries_restored",
        entries: [entry(7, 2, at(10), at(11)), entry(1, 1, at(8, 0, -2), at(9, 0, -2))],
        removed_entry_ids: [2],
      },
      [7],
    ],
    ["others are ignored", { type: "pong" }, [2, 1]],
  ])("%s", (_name, message, ids) => {
    expect(timelineEffect(list, message, day, now).map((e) => e.id)).toEqual(ids);
  });
});
