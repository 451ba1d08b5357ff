// What each live message changes: pure functions over plain state, applied by the tracking
// store and by the day timeline.
import type { TimeEntry } from "../api/types";
import { localMidnight } from "../time/dates";
import { isKnownLiveMessage, type LiveMessage } from "./messages";

export interface TrackingSlice {
  currentEntry: TimeEntry | null;
  isLoading: boolean;
  error: string | null;
}

export interface TrackingEffect {
  /** The tracking state after the message. */
  state: TrackingSlice;
  /** Mark the date caches stale and reload the activities (forced). */
  refresh: boolean;
  /** Reload the areas and tile positions too. */
  catalogue?: boolean;
  /** Seconds to add to an activity's today time. */
  addTracked?: { activityId: number; seconds: number };
  /** The message belongs to the pomodoro. */
  pomodoro?: boolean;
  /** The message type is not known. */
  unknown?: boolean;
}

// Messages reach these functions checked by the channel (./messages), so fields are read as typed.
function asEntry(value: TimeEntry | null | undefined): TimeEntry | null {
  return value ?? null;
}

function asIds(value: number[] | null | undefined): number[] {
  return value ?? [];
}

/** Seconds of a finished entry that lie in today (local calendar), never negative. */
export function todaysPartSeconds(entry: TimeEntry, now: Date = new Date()): number {
  if (!entry.end_time) return 0;
  const start = Math.max(Date.parse(entry.start_time), localMidnight(now).getTime());
  const end = Date.parse(entry.end_time);
  if (!Number.isFinite(start) || !Number.isFinite(end)) return 0;
  return Math.max(0, Math.floor((end - start) / 1000));
}

function finished(entry: TimeEntry | null, now: Date): TrackingEffect["addTracked"] {
  if (!entry || !entry.end_time || typeof entry.activity_id !== "number") return undefined;
  return { activityId: entry.activity_id, seconds: todaysPartSeconds(entry, now) };
}

/** The tracking store's reaction to one live message. */
export function trackingEffect(state: TrackingSlice, message: LiveMessage, now: Date = new Date()): TrackingEffect {
  const current = state.currentEntry;
  if (!isKnownLiveMessage(message)) return { state, refresh: false, unknown: true };
  switch (message.type) {
    case "current_state":
      return { state: { currentEntry: asEntry(message.entry), isLoading: false, error: null }, refresh: false };
    case "tracking_started":
      return { state: { ...state, currentEntry: asEntry(message.entry), error: null }, refresh: true };
    case "tracking_stopped":
      return {
        state: { ...state, currentEntry: null, error: null },
        refresh: true,
        addTracked: finished(asEntry(message.entry), now),
      };
    case "tracking_switched":
      return {
        state: { ...state, currentEntry: asEntry(message.new_entry), error: null },
        refresh: true,
        addTracked: finished(asEntry(message.old_entry), now),
      };
    case "entry_deleted":
      if (current && current.id === message.entry_id) {
        return { state: { ...state, currentEntry: null, error: null }, refresh: true };
      }
      return { state, refresh: true };
    case "entry_activity_replaced": {
      const entry = asEntry(message.entry);
      const merged = asIds(message.merged_entry_ids);
      if (current && entry && (merged.includes(current.id) || current.id === entry.id)) {
        return { state: { ...state, currentEntry: entry, error: null }, refresh: true };
      }
      return { state, refresh: true };
    }
    case "entry_split": {
      const second = asEntry(message.second_entry);
      if (second?.is_active) return { state: { ...state, currentEntry: second, error: null }, refresh: true };
      return { state, refresh: true };
    }
    case "entries_adjusted": {
      const removed = asIds(message.removed_entry_ids);
      if (current && removed.includes(current.id)) {
        const entry = asEntry(message.entry);
        return {
          state: { ...state, currentEntry: entry && entry.is_active ? entry : null, error: null },
          refresh: true,
        };
      }
      return { state, refresh: true };
    }
    case "entry_created":
      return { state, refresh: true };
    case "entries_restored": {
      // An undo or redo; "current_state" follows when it touched the running entry.
      if (current && asIds(message.removed_entry_ids).includes(current.id)) {
        return { state: { ...state, currentEntry: null, error: null }, refresh: true };
      }
      return { state, refresh: true };
    }
    case "catalogue_changed":
      return { state, refresh: true, catalogue: true };
    case "error":
      return {
        state: { ...state, error: message.message },
        refresh: false,
      };
    case "pomodoro_state":
    case "pomodoro_state_changed":
      return { state, refresh: false, pomodoro: true };
    default:
      // "pong" stays inside the channel.
      return { state, refresh: false, unknown: true };
  }
}

/** Whether an entry overlaps the local day [dayStart, dayEnd]. */
export function entryBelongsToDay(entry: TimeEntry, dayStart: Date, dayEnd: Date, now: Date = new Date()): boolean {
  const start = Date.parse(entry.start_time);
  const end = entry.end_time ? Date.parse(entry.end_time) : now.getTime();
  return start <= dayEnd.getTime() && end >= dayStart.getTime();
}

function sortNewestFirst(entries: TimeEntry[]): TimeEntry[] {
  return [...entries].sort((a, b) => Date.parse(b.start_time) - Date.parse(a.start_time));
}

function replace(entries: TimeEntry[], entry: TimeEntry): TimeEntry[] {
  return entries.map((e) => (e.id === entry.id ? entry : e));
}

function upsert(entries: TimeEntry[], entry: TimeEntry): TimeEntry[] {
  return entries.some((e) => e.id === entry.id) ? replace(entries, entry) : [...entries, entry];
}

/**
 * The day timeline's list after one live message; the list is kept newest first.
 * `day` is any instant in the selected local day.
 */
export function timelineEffect(
  entries: TimeEntry[],
  message: LiveMessage,
  day: Date,
  now: Date = new Date(),
): TimeEntry[] {
  const dayStart = localMidnight(day);
  const dayEnd = new Date(dayStart.getFullYear(), dayStart.getMonth(), dayStart.getDate() + 1, 0, 0, 0, -1);
  const belongs = (e: TimeEntry) => entryBelongsToDay(e, dayStart, dayEnd, now);
  if (!isKnownLiveMessage(message)) return entries;
  switch (message.type) {
    case "tracking_started": {
      const entry = asEntry(message.entry);
      return entry && belongs(entry) ? sortNewestFirst(upsert(entries, entry)) : entries;
    }
    case "tracking_stopped": {
      const entry = asEntry(message.entry);
      return entry ? replace(entries, entry) : entries;
    }
    case "tracking_switched": {
      const oldEntry = asEntry(message.old_entry);
      const newEntry = asEntry(message.new_entry);
      let next = oldEntry ? replace(entries, oldEntry) : entries;
      if (newEntry && belongs(newEntry)) next = upsert(next, newEntry);
      return sortNewestFirst(next);
    }
    case "entry_deleted":
      return entries.filter((e) => e.id !== message.entry_id);
    case "entry_activity_replaced": {
      const entry = asEntry(message.entry);
      const merged = new Set(asIds(message.merged_entry_ids));
      let next = entries.filter((e) => !merged.has(e.id));
      if (entry) next = replace(next, entry);
      return sortNewestFirst(next);
    }
    case "entry_split": {
      const first = asEntry(message.first_entry);
      const second = asEntry(message.second_entry);
      const ids = new Set([first?.id, second?.id]);
      const next = entries.filter((e) => !ids.has(e.id));
      return sortNewestFirst([...next, ...(first ? [first] : []), ...(second ? [second] : [])]);
    }
    case "entries_adjusted": {
      const removed = new Set(asIds(message.removed_entry_ids));
      let next = entries.filter((e) => !removed.has(e.id));
      const entry = asEntry(message.entry);
      const adjacent = asEntry(message.adjacent_entry);
      if (entry) next = replace(next, entry);
      if (adjacent) next = replace(next, adjacent);
      return next;
    }
    case "entries_restored": {
      const removed = new Set(asIds(message.removed_entry_ids));
      let next = entries.filter((e) => !removed.has(e.id));
      for (const entry of message.entries ?? []) {
        next = belongs(entry) ? upsert(next, entry) : next.filter((e) => e.id !== entry.id);
      }
      return sortNewestFirst(next);
    }
    default:
      return entries;
  }
}
