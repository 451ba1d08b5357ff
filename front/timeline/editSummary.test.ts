import { describe, expect, it } from "vitest";
import type { TimeEntry } from "@front/core/api/types";
import { describeChanges, overlapWarning } from "./editSummary";

// Local times on a fixed past day, so the texts hold in any zone.
const at = (h: number, m = 0) => new Date(2025, 2, 10, h, m).getTime();
const entry = (id: number, name: string, from: number, to: number | null): TimeEntry =>
  ({
    id,
    activity_id: id * 10,
    activity_name: name,
    start_time: new Date(from).toISOString(),
    end_time: to === null ? null : new Date(to).toISOString(),
    is_active: to === null,
  }) as TimeEntry;

const sleep = entry(1, "Sleep", at(0), at(3, 30));
const running = entry(2, "Running", at(3, 30), at(4, 10));

describe("the add dialog's warning", () => {
  it.each([
    {
      what: "trims the entry before and moves the start of the one after",
      from: at(3),
      to: at(3, 45),
      text: "This will shorten Sleep to 00:00–03:00 and start Running at 03:45.",
    },
    {
      what: "removes an entry it covers and names its times",
      from: at(3, 15),
      to: at(4, 30),
      text: "This will shorten Sleep to 00:00–03:15 and remove Running (03:30–04:10).",
    },
    { what: "cuts an entry around it in two", from: at(1), to: at(2), text: "This will split Sleep around it." },
    { what: "says nothing when it only touches", from: at(4, 10), to: at(5), text: null },
  ])("$what", ({ from, to, text }) => {
    expect(overlapWarning([running, sleep], from, to, at(12))).toBe(text);
  });

  it("moves the start of a running entry it reaches into, up to now", () => {
    const now = entry(3, "Work", at(9), null);
    expect(overlapWarning([now], at(8), at(9, 30), at(10))).toBe("This will start Work at 09:30.");
  });
});

describe("what an edit did", () => {
  it("names the edit, then each neighbour it changed in time order", () => {
    const cooking = entry(3, "Cooking", at(3), at(3, 45));
    const after = [
      { ...running, start_time: new Date(at(3, 45)).toISOString() },
      cooking,
      { ...sleep, end_time: new Date(at(3)).toISOString() },
    ];
    expect(describeChanges([running, sleep], after, "Cooking added", 3)).toBe(
      "Cooking added, Sleep shortened, Running moved",
    );
    expect(describeChanges([running, sleep], [sleep])).toBe("Running removed");
    expect(describeChanges([sleep], [sleep])).toBe("Entry changed");
  });
});
