// Shapes of the live channel's messages, checked on arrival as HTTP answers are (../api/schemas),
// so a malformed message is dropped whole at the channel instead of being applied half-read.
// Only the fields the client reads are named; any other field is free and passed on untouched.
import * as v from "valibot";
import { TimeEntrySchema } from "../api/schemas";

const id = v.pipe(v.number(), v.integer());
const ids = v.array(id);
// An entry field that is null or absent reads as no entry, as it always has.
const entry = v.nullish(TimeEntrySchema);

/** Each message type the client has a case for; a type missing here is an unknown type. */
export const LIVE_MESSAGE_SCHEMAS = {
  pong: v.looseObject({ type: v.literal("pong") }),
  current_state: v.looseObject({ type: v.literal("current_state"), entry }),
  tracking_started: v.looseObject({ type: v.literal("tracking_started"), entry }),
  tracking_stopped: v.looseObject({ type: v.literal("tracking_stopped"), entry }),
  tracking_switched: v.looseObject({
    type: v.literal("tracking_switched"),
    old_entry: entry,
    new_entry: entry,
  }),
  entry_deleted: v.looseObject({ type: v.literal("entry_deleted"), entry_id: id }),
  entry_activity_replaced: v.looseObject({
    type: v.literal("entry_activity_replaced"),
    entry,
    merged_entry_ids: v.nullish(ids),
  }),
  entry_split: v.looseObject({
    type: v.literal("entry_split"),
    first_entry: entry,
    second_entry: entry,
  }),
  entries_adjusted: v.looseObject({
    type: v.literal("entries_adjusted"),
    entry,
    adjacent_entry: entry,
    removed_entry_ids: v.nullish(ids),
  }),
  entry_created: v.looseObject({ type: v.literal("entry_created") }),
  // An undo or redo: the entries it wrote back and the ids it took away.
  entries_restored: v.looseObject({
    type: v.literal("entries_restored"),
    entries: v.nullish(v.array(TimeEntrySchema)),
    removed_entry_ids: v.nullish(ids),
  }),
  // Activities, areas or tiles changed under the device (a deletion, or its undo): read them anew.
  catalogue_changed: v.looseObject({ type: v.literal("catalogue_changed") }),
  error: v.looseObject({ type: v.literal("error"), message: v.string() }),
  // The pomodoro reads its record itself and tolerates an unreadable one (PomodoroMachine).
  pomodoro_state: v.looseObject({ type: v.literal("pomodoro_state"), state: v.nullish(v.looseObject({})) }),
  pomodoro_state_changed: v.looseObject({
    type: v.literal("pomodoro_state_changed"),
    state: v.nullish(v.looseObject({})),
  }),
} as const;

export type LiveMessageType = keyof typeof LIVE_MESSAGE_SCHEMAS;

/** A message of a type the client knows, with the fields it reads checked. */
export type KnownLiveMessage = {
  [T in LiveMessageType]: v.InferOutput<(typeof LIVE_MESSAGE_SCHEMAS)[T]>;
}[LiveMessageType];

/** What the channel hands on: a checked known message, or one of a type no case reads. */
export type LiveMessage = KnownLiveMessage | { type: string; [key: string]: unknown };

export function isKnownType(type: string): type is LiveMessageType {
  return Object.prototype.hasOwnProperty.call(LIVE_MESSAGE_SCHEMAS, type);
}

/** True for a message the channel has checked against its type's schema. */
export function isKnownLiveMessage(message: LiveMessage): message is KnownLiveMessage {
  return isKnownType(message.type);
}

export type LiveMessageReading =
  { ok: true; message: LiveMessage } | { ok: false; type: string; field: string; problem: string };

/** Checks a message of a known type; one of an unknown type passes as it is. */
export function readLiveMessage(message: { type: string; [key: string]: unknown }): LiveMessageReading {
  if (!isKnownType(message.type)) return { ok: true, message };
  const result = v.safeParse(LIVE_MESSAGE_SCHEMAS[message.type], message, { abortEarly: true });
  if (result.success) return { ok: true, message: message as KnownLiveMessage };
  const issue = result.issues[0];
  const field = (issue.path ?? []).map((item) => String(item.key)).join(".");
  return { ok: false, type: message.type, field, problem: issue.message };
}
