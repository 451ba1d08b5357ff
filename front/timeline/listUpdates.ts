// How each edit's answer changes the day's working list; every update keeps it newest first.
import type { EntryChangeResult, SplitEntryResult, TimeEntry } from "@front/core/api/types";
import { sortByStartDesc } from "./dayItems";

function put(entries: readonly TimeEntry[], entry: TimeEntry): TimeEntry[] {
  return entries.some((e) => e.id === entry.id)
    ? entries.map((e) => (e.id === entry.id ? entry : e))
    : [...entries, entry];
}

/** Replace and add: the merged entries leave, the answer's entry comes in (or replaces its old self). */
export function applyEntryChange(
  entries: readonly TimeEntry[],
  answer: EntryChangeResult,
  replacedId?: number,
): TimeEntry[] {
  const gone = new Set(answer.merged_entry_ids ?? []);
  if (replacedId !== undefined && replacedId !== answer.entry.id) gone.add(replacedId);
  return sortByStartDesc(
    put(
      entries.filter((e) => !gone.has(e.id)),
      answer.entry,
    ),
  );
}

export function applySplit(entries: readonly TimeEntry[], splitId: number, answer: SplitEntryResult): TimeEntry[] {
  const gone = new Set([splitId, answer.first_entry.id, answer.second_entry.id]);
  return sortByStartDesc([...entries.filter((e) => !gone.has(e.id)), answer.first_entry, answer.second_entry]);
}

export function applyDelete(entries: readonly TimeEntry[], id: number): TimeEntry[] {
  return entries.filter((e) => e.id !== id);
}

/** A moved boundary, shown at once; a shared neighbour's touching edge moves with it. */
export function applyBoundary(
  entries: readonly TimeEntry[],
  change: { entryId: number; boundary: "start" | "end"; time: number; neighbourId?: number },
): TimeEntry[] {
  const iso = new Date(change.time).toISOString();
  return sortByStartDesc(
    entries.map((e) => {
      if (e.id === change.entryId)
        return change.boundary === "end" ? { ...e, end_time: iso } : { ...e, start_time: iso };
      if (e.id === change.neighbourId)
        return change.boundary === "end" ? { ...e, start_time: iso } : { ...e, end_time: iso };
      return e;
    }),
  );
}
