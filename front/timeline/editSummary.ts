// What an edit of the day did or will do to the other entries, in words: the undo toast's
// "Sleep shortened, Running moved" and the add dialog's "This will shorten Sleep to 00:00–03:00
// and start Running at 03:45." Nothing of the day changes without the user being told.
import type { TimeEntry } from "@front/core/api/types";

/** 24-hour local "HH:mm", as the warnings write times. */
export function hourMinute(instant: number): string {
  const d = new Date(instant);
  return `${String(d.getHours()).padStart(2, "0")}:${String(d.getMinutes()).padStart(2, "0")}`;
}

function endOf(entry: TimeEntry, now: number): number {
  return entry.end_time ? Date.parse(entry.end_time) : now;
}

/**
 * The phrases for every entry that differs between the two lists, in time order: "X removed",
 * "X shortened", "X lengthened", "X moved" (its start changed), "X added". `lead` names the edit
 * itself and `primaryId` the entry it was made on, which then gets no phrase of its own.
 */
export function describeChanges(
  before: TimeEntry[],
  after: TimeEntry[],
  lead: string | null = null,
  primaryId: number | null = null,
): string {
  const afterById = new Map(after.map((e) => [e.id, e]));
  const beforeIds = new Set(before.map((e) => e.id));
  const rows: { at: number; phrase: string }[] = [];
  for (const was of before) {
    if (was.id === primaryId) continue;
    const now = afterById.get(was.id);
    const at = Date.parse(was.start_time);
    if (!now) {
      rows.push({ at, phrase: `${was.activity_name} removed` });
    } else if (now.activity_id !== was.activity_id) {
      rows.push({ at, phrase: `${was.activity_name} merged` });
    } else if (now.start_time !== was.start_time) {
      rows.push({ at, phrase: `${now.activity_name} moved` });
    } else if (now.end_time !== was.end_time) {
      const longer = !now.end_time || (was.end_time !== null && Date.parse(now.end_time) > Date.parse(was.end_time));
      rows.push({ at, phrase: `${now.activity_name} ${longer ? "lengthened" : "shortened"}` });
    }
  }
  if (!lead) {
    for (const added of after)
      if (!beforeIds.has(added.id) && added.id !== primaryId)
        rows.push({ at: Date.parse(added.start_time), phrase: `${added.activity_name} added` });
  }
  rows.sort((a, b) => a.at - b.at);
  const phrases = [...(lead ? [lead] : []), ...rows.map((r) => r.phrase)];
  return phrases.length > 0 ? phrases.join(", ") : "Entry changed";
}

/** "a, b and c". */
function listed(parts: string[]): string {
  return parts.length <= 1 ? (parts[0] ?? "") : `${parts.slice(0, -1).join(", ")} and ${parts[parts.length - 1]}`;
}

/**
 * What adding [start, end) would do to the day's other entries, as the service applies it: those
 * inside are removed, those sticking out are trimmed, one around it is cut in two. Null when it
 * touches nothing.
 */
export function overlapWarning(entries: TimeEntry[], start: number, end: number, now: number): string | null {
  const parts: { at: number; text: string }[] = [];
  for (const e of entries) {
    const from = Date.parse(e.start_time);
    const to = endOf(e, now);
    if (!(from < end && to > start)) continue;
    const name = e.activity_name;
    if (from < start && to > end) parts.push({ at: from, text: `split ${name} around it` });
    else if (from < start)
      parts.push({ at: from, text: `shorten ${name} to ${hourMinute(from)}–${hourMinute(start)}` });
    else if (to > end || !e.end_time) parts.push({ at: from, text: `start ${name} at ${hourMinute(end)}` });
    else parts.push({ at: from, text: `remove ${name} (${hourMinute(from)}–${hourMinute(to)})` });
  }
  if (parts.length === 0) return null;
  parts.sort((a, b) => a.at - b.at);
  return `This will ${listed(parts.map((p) => p.text))}.`;
}

/**
 * What a drag of a shared handle to `time` does to the neighbour whose edge follows it:
 * "This will shorten Read to 10:50–11:30." Null when the handle is not shared.
 */
export function sharedDragHint(
  ctx: { edge: "top" | "bottom"; shared: boolean; around: { above: DragSide | null; below: DragSide | null } },
  time: number,
): string | null {
  const other = ctx.edge === "top" ? ctx.around.above : ctx.around.below;
  if (!ctx.shared || !other) return null;
  const [from, to] = ctx.edge === "top" ? [time, other.end] : [other.start, time];
  const shorter = to - from < other.end - other.start;
  return `This will ${shorter ? "shorten" : "lengthen"} ${other.entry.activity_name} to ${hourMinute(from)}–${hourMinute(to)}.`;
}

interface DragSide {
  entry: TimeEntry;
  start: number;
  end: number;
}
