import { describe, expect, it } from "vitest";
import type { TimeEntry } from "@front/core/api/types";
import { dayBounds, type DisplayEntry } from "./dayItems";
import {
  dragContext,
  dragOutcome,
  handleOffered,
  neighboursOf,
  sharedHandleOffered,
  withBoundaryMoved,
  type Edge,
} from "./dragRules";

const day = dayBounds("2025-03-10");
const at = (time: string) => new Date(`2025-03-10T${time}`).getTime();
const block = (id: number, start: string, end: string, isActive = false): DisplayEntry => ({
  id,
  entry: {} as TimeEntry,
  start: at(start),
  end: at(end),
  isActive,
});
const evening = at("20:00:00");

describe("handles", () => {
  const midnight = { ...block(9, "00:00:00", "01:00:00") };
  const lastOfDay = { ...block(8, "23:00:00", "23:59:59.999") };
  const running = block(7, "12:00:00", "12:30:00", true);
  const plain = block(6, "09:00:00", "10:00:00");
  const tiny = block(5, "10:00:00", "10:00:00.500");
  const aboveTiny = block(4, "10:00:00.500", "11:00:00");
  const none = { above: null, below: null };

  it.each([
    { what: "a finished entry", edge: "top", e: plain, around: none, offered: true },
    { what: "a finished entry", edge: "bottom", e: plain, around: none, offered: true },
    { what: "the running entry", edge: "top", e: running, around: none, offered: false },
    { what: "an entry reaching the day's end", edge: "top", e: lastOfDay, around: none, offered: false },
    { what: "an entry begun yesterday", edge: "bottom", e: midnight, around: none, offered: false },
    {
      what: "a sub-second entry sharing its top",
      edge: "top",
      e: tiny,
      around: { above: aboveTiny, below: null },
      offered: false,
    },
  ] as const)("$edge of $what: $offered", ({ edge, e, around, offered }) => {
    expect(handleOffered(edge, e, around, day)).toBe(offered);
  });

  it("offers a shared handle when either entry lasts more than two seconds", () => {
    expect(sharedHandleOffered(block(1, "10:00:01", "11:00:00"), block(2, "10:00:00", "10:00:01"))).toBe(true);
    expect(sharedHandleOffered(block(1, "10:00:01", "10:00:03"), block(2, "10:00:00", "10:00:01"))).toBe(false);
  });
});

describe("dragging an end into a gap", () => {
  // 10:00–10:30 below an entry starting at 10:45: the 15-minute gap block is 90 px high.
  const above = block(1, "10:45:00", "11:30:00");
  const entry = block(2, "10:00:00", "10:30:00");
  const shown = [above, entry];
  const ctx = dragContext("top", entry, neighboursOf(shown, 2), day);

  it.each([
    { dy: -30, time: "10:35:00", closed: false },
    { dy: -89, time: "10:44:50", closed: false },
    { dy: -90, time: "10:45:00", closed: true },
    { dy: -400, time: "10:45:00", closed: true },
    { dy: 45, time: "10:15:00", closed: false },
    { dy: 1000, time: "10:00:01", closed: false },
  ])("a pointer move of $dy px puts the end at $time", ({ dy, time, closed }) => {
    expect(dragOutcome(ctx, dy, day, evening)).toEqual({ kind: "move", time: at(time), closedGap: closed });
  });

  it("ignores a move of less than a second", () => {
    expect(dragOutcome(ctx, -0.04, day, evening)).toEqual({ kind: "none", reason: "unchanged" });
  });

  it("never moves an end past the current second", () => {
    const now = at("10:33:20.700");
    expect(dragOutcome(ctx, -80, day, now)).toEqual({ kind: "move", time: at("10:33:20"), closedGap: false });
  });

  it("pulls a start down into the gap below until it snaps to the entry's end", () => {
    const upper = block(3, "11:00:00", "12:00:00");
    const lower = block(4, "08:00:00", "10:00:00");
    const down = dragContext("bottom", upper, neighboursOf([upper, lower], 3), day);
    // The hour-long gap block is 120 px high: 30 seconds per pixel.
    expect(dragOutcome(down, 60, day, evening)).toEqual({ kind: "move", time: at("10:30:00"), closedGap: false });
    expect(dragOutcome(down, 120, day, evening)).toEqual({ kind: "move", time: at("10:00:00"), closedGap: true });
  });
});

describe("dragging a shared boundary", () => {
  const upper = block(1, "10:00:01", "11:00:01");
  const lower = block(2, "10:00:00", "10:00:01");
  const shown = [upper, lower];

  it("cannot move the lower entry's end below one second after its start", () => {
    const ctx = dragContext("top", lower, neighboursOf(shown, 2), day);
    expect(ctx.shared).toBe(true);
    expect(dragOutcome(ctx, 300, day, evening)).toEqual({ kind: "none", reason: "unchanged" });
    const up = dragOutcome(ctx, -60, day, evening);
    expect(up).toEqual({ kind: "move", time: at("10:30:01"), closedGap: false });
    const moved = withBoundaryMoved(shown, ctx, at("10:30:01"));
    expect(moved.map((e) => [e.start, e.end])).toEqual([
      [at("10:30:01"), at("11:00:01")],
      [at("10:00:00"), at("10:30:01")],
    ]);
  });

  it("is locked when neither side has a second to give", () => {
    const a = block(1, "10:00:01", "10:00:01.500");
    const b = block(2, "10:00:00", "10:00:01");
    const ctx = dragContext("top", b, neighboursOf([a, b], 2), day);
    expect(dragOutcome(ctx, -10, day, evening)).toEqual({ kind: "none", reason: "locked" });
  });
});

describe("a drag capped at the device's clock", () => {
  // The service set these times; a device clock that lags it can read "now" before them.
  const work = block(1, "10:00:00", "10:30:00");
  const later = block(2, "10:45:00", "11:30:00");
  const earlier = block(3, "09:00:00", "09:45:00");
  const touching = block(4, "09:00:00", "10:00:00");
  type Case = [what: string, edge: Edge, shown: DisplayEntry[], dy: number, now: string, to: string | null];

  // The end's own block moves 20 s/px; downwards, the start moves 10 s/px over the 15-minute gap
  // and 30 s/px over the touching hour.
  it.each<Case>([
    ["end, clock before the end, up", "top", [later, work], -30, "10:20:00", null],
    ["end, clock before the end, down", "top", [later, work], 15, "10:20:00", "10:25:00"],
    ["end, clock before the start, up", "top", [work], -30, "09:59:30", null],
    ["end, clock before the start, down", "top", [work], 45, "09:59:30", "10:15:00"],
    ["start, clock before it, up", "bottom", [work, earlier], -30, "09:50:00", null],
    ["start, clock before it, down", "bottom", [work, earlier], 30, "09:50:00", "09:55:00"],
    ["shared start, clock before the neighbour", "bottom", [work, touching], 60, "08:50:00", "09:30:00"],
  ])("%s", (_what, edge, shown, dy, now, to) => {
    const dragged = edge === "top" ? shown[shown.length - 1] : shown[0];
    const ctx = dragContext(edge, dragged, neighboursOf(shown, dragged.id), day);
    const outcome = dragOutcome(ctx, dy, day, at(now));
    if (to === null) {
      expect(outcome).toEqual({ kind: "none", reason: "unchanged" });
      return;
    }
    expect(outcome).toMatchObject({ kind: "move", time: at(to) });
    for (const e of withBoundaryMoved(shown, ctx, at(to))) expect(e.end).toBeGreaterThan(e.start);
  });
});
