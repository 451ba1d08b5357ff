// Which boundaries of the day may be dragged, how far a drag may move them, and when it closes a
// gap by snapping to the neighbour.
import { blockHeight, durationMs, secondsPerPixel, type DayBounds, type DisplayEntry } from "./dayItems";

export type Edge = "top" | "bottom";

/** An entry's neighbours in the strip: `above` started later, `below` ended earlier. */
export interface Neighbours {
  above: DisplayEntry | null;
  below: DisplayEntry | null;
}

export function neighboursOf(shown: readonly DisplayEntry[], id: number): Neighbours {
  const index = shown.findIndex((e) => e.id === id);
  return { above: index > 0 ? shown[index - 1] : null, below: index >= 0 ? (shown[index + 1] ?? null) : null };
}

export function sharesTop(entry: DisplayEntry, { above }: Neighbours): boolean {
  return above !== null && above.start === entry.end;
}

export function sharesBottom(entry: DisplayEntry, { below }: Neighbours): boolean {
  return below !== null && below.end === entry.start;
}

/** Whether the entry offers its own handle on an edge (shared edges get one handle between the two). */
export function handleOffered(edge: Edge, entry: DisplayEntry, around: Neighbours, day: DayBounds): boolean {
  const short = durationMs(entry) < 1000;
  if (edge === "top") return !entry.isActive && entry.end < day.end && !(sharesTop(entry, around) && short);
  return entry.start > day.start && !(sharesBottom(entry, around) && short);
}

export function sharedHandleOffered(upper: DisplayEntry, lower: DisplayEntry): boolean {
  return durationMs(upper) > 2000 || durationMs(lower) > 2000;
}

/** Everything a drag needs, taken when it starts. */
export interface DragContext {
  edge: Edge;
  entry: DisplayEntry;
  around: Neighbours;
  shared: boolean;
  /** Seconds per pixel for upward and downward pointer movement. */
  scaleUp: number;
  scaleDown: number;
  /** Height of the gap block towards the neighbour, when a gap separates them. */
  gapPx: number | null;
}

function spp(item: Pick<DisplayEntry, "start" | "end">): number {
  const ms = durationMs(item);
  return secondsPerPixel(ms, blockHeight(ms));
}

export function dragContext(edge: Edge, entry: DisplayEntry, around: Neighbours, day: DayBounds): DragContext {
  const own = spp(entry);
  if (edge === "top") {
    const shared = sharesTop(entry, around);
    const gap = { start: entry.end, end: around.above ? around.above.start : day.end };
    const outward = shared ? spp(around.above!) : spp(gap);
    const gapPx = !shared && around.above && around.above.start > entry.end ? blockHeight(durationMs(gap)) : null;
    return { edge, entry, around, shared, scaleUp: outward, scaleDown: own, gapPx };
  }
  const shared = sharesBottom(entry, around);
  const gap = { start: around.below ? around.below.end : day.start, end: entry.start };
  const outward = shared ? spp(around.below!) : spp(gap);
  const gapPx = !shared && around.below && around.below.end < entry.start ? blockHeight(durationMs(gap)) : null;
  return { edge, entry, around, shared, scaleUp: own, scaleDown: outward, gapPx };
}

export function boundaryAtStart(ctx: DragContext): number {
  return ctx.edge === "top" ? ctx.entry.end : ctx.entry.start;
}

/** Seconds the boundary moves for a pointer movement of dy pixels (down is positive). */
export function secondsForMove(ctx: DragContext, dy: number): number {
  const k = Math.round(-dy * (dy < 0 ? ctx.scaleUp : ctx.scaleDown));
  return k === 0 ? 0 : k;
}

export type DragOutcome =
  { kind: "none"; reason: "locked" | "unchanged" } | { kind: "move"; time: number; closedGap: boolean };

const ceilSec = (t: number) => Math.ceil(t / 1000) * 1000;
const floorSec = (t: number) => Math.floor(t / 1000) * 1000;

/** Where the dragged boundary lands for a pointer movement of dy pixels, within the drag's limits. */
export function dragOutcome(ctx: DragContext, dy: number, day: DayBounds, now: number): DragOutcome {
  return placeBoundary(ctx, boundaryAtStart(ctx) + secondsForMove(ctx, dy) * 1000, dy, day, now);
}

/**
 * Puts the boundary as near to `candidate` as the limits allow; `dy` is how far the pointer
 * travelled, which decides whether a gap snaps shut (0 for keyboard steps).
 */
export function placeBoundary(
  ctx: DragContext,
  candidate: number,
  dy: number,
  day: DayBounds,
  now: number,
): DragOutcome {
  const base = boundaryAtStart(ctx);
  let c = candidate;
  // The boundary may not pass the device's current second, but a device clock that lags the
  // service must not pull it back behind where the service already put it.
  const latest = Math.max(floorSec(now), base);
  const { above, below } = ctx.around;
  let target: number | null = null;
  if (ctx.edge === "top") {
    const minEnd = ceilSec(ctx.entry.start) + 1000;
    c = Math.max(c, minEnd);
    if (ctx.shared) {
      const maxEnd = floorSec(above!.end) - 1000;
      if (maxEnd < minEnd) return { kind: "none", reason: "locked" };
      c = Math.min(c, maxEnd);
    } else if (above) {
      c = Math.min(c, above.start);
      target = above.start > ctx.entry.end ? above.start : null;
    }
    c = Math.min(c, day.end, latest);
    if (target !== null && ctx.gapPx !== null && -dy >= ctx.gapPx) c = target;
  } else {
    const maxStart = floorSec(ctx.entry.end) - 1000;
    c = Math.min(c, maxStart);
    if (ctx.shared) {
      const minStart = ceilSec(below!.start) + 1000;
      if (minStart > maxStart) return { kind: "none", reason: "locked" };
      c = Math.max(c, minStart);
    } else if (below) {
      c = Math.max(c, below.end);
      target = below.end < ctx.entry.start ? below.end : null;
    }
    c = Math.min(Math.max(c, day.start), latest);
    if (target !== null && ctx.gapPx !== null && dy >= ctx.gapPx) c = target;
  }
  // A limit may stop the boundary but never push it the other way than the pointer went.
  if (Math.sign(c - base) !== Math.sign(candidate - base)) c = base;
  const closedGap = target !== null && c === target;
  if (Math.abs(c - base) < 1000 && !closedGap) return { kind: "none", reason: "unchanged" };
  return { kind: "move", time: c, closedGap };
}

/** The strip's entries with the dragged boundary (and a shared neighbour's edge) moved to `time`. */
export function withBoundaryMoved(shown: readonly DisplayEntry[], ctx: DragContext, time: number): DisplayEntry[] {
  const neighbourId = ctx.shared ? (ctx.edge === "top" ? ctx.around.above?.id : ctx.around.below?.id) : undefined;
  return shown.map((e) => {
    if (e.id === ctx.entry.id) return ctx.edge === "top" ? { ...e, end: time } : { ...e, start: time };
    if (e.id === neighbourId) return ctx.edge === "top" ? { ...e, start: time } : { ...e, end: time };
    return e;
  });
}

/**
 * The earliest and latest time the boundary may be moved to from the keyboard: the same limits as
 * a drag, with the boundary's own time always inside (a locked boundary has no room at all).
 */
export function boundaryRange(ctx: DragContext, day: DayBounds, now: number): { min: number; max: number } {
  const base = boundaryAtStart(ctx);
  const latest = Math.max(floorSec(now), base);
  const { above, below } = ctx.around;
  let min: number;
  let max: number;
  if (ctx.edge === "top") {
    min = ceilSec(ctx.entry.start) + 1000;
    max = ctx.shared ? floorSec(above!.end) - 1000 : above ? above.start : Infinity;
    max = Math.min(max, day.end, latest);
  } else {
    max = Math.min(floorSec(ctx.entry.end) - 1000, latest);
    min = ctx.shared ? ceilSec(below!.start) + 1000 : below ? below.end : -Infinity;
    min = Math.max(min, day.start);
  }
  if (min > max) return { min: base, max: base };
  return { min: Math.min(min, base), max: Math.max(max, base) };
}
