// The day strip's layout rules: which entries a day shows and how, the gaps and shared boundaries
// between them, and the heights and scales that turn pointer movement into time.
import type { TimeEntry } from "@front/core/api/types";
import { parseLocalDate } from "@front/core/time/calendar";

export { parseLocalDate };

export interface DayBounds {
  /** 00:00:00.000 local on the day. */
  start: number;
  /** 23:59:59.999 local on the day. */
  end: number;
}

/** A time entry as the strip draws it: clipped to the day, running entries ending now. */
export interface DisplayEntry {
  id: number;
  entry: TimeEntry;
  start: number;
  end: number;
  isActive: boolean;
}

export type DayItem =
  | { kind: "entry"; item: DisplayEntry }
  | { kind: "gap"; start: number; end: number; above: DisplayEntry; below: DisplayEntry; closing: boolean }
  | { kind: "boundary"; upper: DisplayEntry; lower: DisplayEntry };

export const MIN_BLOCK_PX = 90;
export const PX_PER_HOUR = 120;
export const CLOSING_GAP_PX = 40;
const HOUR_MS = 3_600_000;

/** The local day's first and last millisecond; a day of a clock change lasts 23 or 25 hours. */
export function dayBounds(date: string | Date): DayBounds {
  const day = typeof date === "string" ? parseLocalDate(date) : date;
  if (!day) throw new Error(`Not a calendar date: ${String(date)}`);
  const y = day.getFullYear();
  const m = day.getMonth();
  const d = day.getDate();
  return { start: new Date(y, m, d).getTime(), end: new Date(y, m, d, 23, 59, 59, 999).getTime() };
}

/** The entries of a day as drawn: duplicates dropped, clipped, the running one first, then latest first. */
export function displayEntries(entries: readonly TimeEntry[], day: DayBounds, now: number): DisplayEntry[] {
  const seen = new Set<number>();
  const shown: DisplayEntry[] = [];
  for (const entry of entries) {
    if (seen.has(entry.id)) continue;
    seen.add(entry.id);
    const start = Date.parse(entry.start_time);
    if (!Number.isFinite(start)) continue;
    const parsedEnd = entry.end_time ? Date.parse(entry.end_time) : NaN;
    const end = entry.is_active ? now : Number.isFinite(parsedEnd) ? parsedEnd : start + HOUR_MS;
    // An entry that merely touches midnight from the day before would be an empty block.
    if (end <= day.start || start > day.end) continue;
    shown.push({
      id: entry.id,
      entry,
      start: Math.max(start, day.start),
      end: Math.min(end, day.end),
      isActive: entry.is_active,
    });
  }
  return shown.sort((a, b) => Number(b.isActive) - Number(a.isActive) || b.start - a.start);
}

/** The edge being dragged, which keeps a zero gap drawn while it closes. */
export interface DragInProgress {
  entryId: number;
  edge: "top" | "bottom";
  shared: boolean;
}

/** Entries with the gaps and shared boundaries between neighbours, top (latest) to bottom. */
export function dayItems(shown: readonly DisplayEntry[], drag: DragInProgress | null = null): DayItem[] {
  const items: DayItem[] = [];
  shown.forEach((a, index) => {
    items.push({ kind: "entry", item: a });
    const b = shown[index + 1];
    if (!b) return;
    const gap = a.start - b.end;
    const closing =
      drag !== null &&
      !drag.shared &&
      ((drag.entryId === b.id && drag.edge === "top") || (drag.entryId === a.id && drag.edge === "bottom"));
    if (gap > 0 || (gap === 0 && closing)) {
      items.push({ kind: "gap", start: b.end, end: a.start, above: a, below: b, closing: gap === 0 });
    } else if (gap === 0) {
      items.push({ kind: "boundary", upper: a, lower: b });
    }
  });
  return items;
}

/** Height in pixels of a block lasting `ms`: 90 px up to 30 minutes, else 120 px per hour. */
export function blockHeight(ms: number): number {
  const minutes = Math.floor(Math.max(0, ms) / 60_000);
  return minutes <= 30 ? MIN_BLOCK_PX : Math.max(MIN_BLOCK_PX, (minutes / 60) * PX_PER_HOUR);
}

export function gapHeight(ms: number, closing = false): number {
  return closing ? CLOSING_GAP_PX : blockHeight(ms);
}

/** Seconds of time one pixel of a block stands for. */
export function secondsPerPixel(ms: number, height: number): number {
  return Math.max(0.001, ms / 1000 / Math.max(1, height));
}

export function durationMs(item: Pick<DisplayEntry, "start" | "end">): number {
  return Math.max(0, item.end - item.start);
}

/** Newest first by start time, the order every list update keeps. */
export function sortByStartDesc(entries: readonly TimeEntry[]): TimeEntry[] {
  return [...entries].sort((a, b) => Date.parse(b.start_time) - Date.parse(a.start_time));
}
