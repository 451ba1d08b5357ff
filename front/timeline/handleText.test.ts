import { describe, expect, it } from "vitest";
import type { TimeEntry } from "@front/core/api/types";
import { dayBounds, type DisplayEntry } from "./dayItems";
import { boundaryRange, dragContext, neighboursOf, type Edge } from "./dragRules";
import { handleLabel, handleValueText } from "./handleText";

const day = dayBounds("2025-03-10");
const at = (time: string) => new Date(`2025-03-10T${time}`).getTime();
const block = (id: number, name: string, start: string, end: string): DisplayEntry => ({
  id,
  entry: { activity_name: name } as TimeEntry,
  start: at(start),
  end: at(end),
  isActive: false,
});

// Newest first, as the strip shows them: Reading touches Cooking; a gap lies below Cooking.
const reading = block(3, "Reading", "15:55:00", "16:30:00");
const cooking = block(2, "Cooking", "15:10:00", "15:55:00");
const walk = block(1, "Walk", "14:00:00", "14:40:30");
const shown = [reading, cooking, walk];
const ctx = (edge: Edge, entry: DisplayEntry) => dragContext(edge, entry, neighboursOf(shown, entry.id), day);
const evening = at("20:00:00");

describe("boundary handle text", () => {
  it.each([
    {
      handle: ctx("top", cooking),
      time: at("15:55:00"),
      label: "Move the boundary between Cooking and Reading",
      value: "Boundary between Cooking and Reading, 3:55 PM",
    },
    {
      handle: ctx("top", walk),
      time: at("14:40:30"),
      label: "Move the end of Walk",
      value: "End of Walk, 2:40:30 PM",
    },
    {
      handle: ctx("bottom", cooking),
      time: at("15:10:00"),
      label: "Move the start of Cooking",
      value: "Start of Cooking, 3:10 PM",
    },
  ])("$label reads $value", ({ handle, time, label, value }) => {
    expect(handleLabel(handle)).toBe(label);
    expect(handleValueText(handle, time)).toBe(value);
  });
});

describe("boundary range", () => {
  it.each([
    // A shared boundary keeps a second of each entry.
    { what: "shared", c: ctx("top", cooking), now: evening, min: "15:10:01", max: "16:29:59" },
    // A free end may reach the next entry's start but not pass it.
    { what: "free end", c: ctx("top", walk), now: evening, min: "14:00:01", max: "15:10:00" },
    { what: "free start", c: ctx("bottom", cooking), now: evening, min: "14:40:30", max: "15:54:59" },
    { what: "the first start of the day", c: ctx("bottom", walk), now: evening, min: "00:00:00", max: "14:40:29" },
    // Today the end stops at the current second.
    { what: "an end before now", c: ctx("top", reading), now: at("16:45:10.700"), min: "15:55:01", max: "16:45:10" },
  ])("$what: $min … $max", ({ c, now, min, max }) => {
    expect(boundaryRange(c, day, now)).toEqual({ min: at(min), max: at(max) });
  });

  it("leaves a locked boundary no room", () => {
    const a = block(5, "A", "10:00:01", "10:00:02");
    const b = block(4, "B", "10:00:00.500", "10:00:01");
    const locked = dragContext("top", b, neighboursOf([a, b], b.id), day);
    expect(boundaryRange(locked, day, evening)).toEqual({ min: b.end, max: b.end });
  });
});
