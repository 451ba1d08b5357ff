// Keeps an away choice that waits for the service in local storage, beside the offline journal,
// so that a reload or a restart while offline still sends it once the service can be reached.
import { safeGet, safeRemove, safeSet } from "@front/core/stores/storage";
import type { AwayEdit, AwayQuestion } from "./awayRules";

/* DO NOT CHANGE THE SHAPE WITHOUT READING THE OLD ONE: a choice may wait across an update. */
export const AWAY_PENDING_KEY = "orvella.away.pending";

export type AskedQuestion = Extract<AwayQuestion, { kind: "ask" }>;

export interface PendingAwayChoice {
  /** Whose entries the edits change; another account signed in on this device never sends them. */
  userId: number;
  question: AskedQuestion;
  entryStart: Date;
  /** What is left to send, in order. */
  edits: AwayEdit[];
}

type Json = Record<string, unknown>;

const isObject = (value: unknown): value is Json => !!value && typeof value === "object";
const isId = (value: unknown): value is number => Number.isInteger(value);

function date(value: unknown): Date | null {
  if (typeof value !== "string") return null;
  const parsed = new Date(value);
  return Number.isNaN(parsed.getTime()) ? null : parsed;
}

function parseEdit(value: unknown): AwayEdit | null {
  if (!isObject(value)) return null;
  switch (value.kind) {
    case "stop":
      return { kind: "stop" };
    case "delete":
      return isId(value.entryId) ? { kind: "delete", entryId: value.entryId } : null;
    case "start":
      return isId(value.activityId) ? { kind: "start", activityId: value.activityId } : null;
    case "end-at": {
      const at = date(value.at);
      return isId(value.entryId) && at && typeof value.selectedDate === "string"
        ? { kind: "end-at", entryId: value.entryId, at, selectedDate: value.selectedDate }
        : null;
    }
    case "paint": {
      const from = date(value.from);
      const to = date(value.to);
      return isId(value.activityId) && from && to ? { kind: "paint", activityId: value.activityId, from, to } : null;
    }
    default:
      return null;
  }
}

function parseQuestion(value: unknown): AskedQuestion | null {
  if (!isObject(value) || value.kind !== "ask") return null;
  const from = date(value.from);
  const to = date(value.to);
  if (!isId(value.entryId) || !isId(value.activityId) || typeof value.activityName !== "string" || !from || !to)
    return null;
  return {
    kind: "ask",
    entryId: value.entryId,
    activityId: value.activityId,
    activityName: value.activityName,
    from,
    to,
  };
}

/** Reads a stored choice; anything that is not one in full counts as none. */
export function parsePendingAwayChoice(text: string | null): PendingAwayChoice | null {
  if (!text) return null;
  let stored: unknown;
  try {
    stored = JSON.parse(text);
  } catch {
    return null;
  }
  if (!isObject(stored) || !isId(stored.userId) || !Array.isArray(stored.edits)) return null;
  const question = parseQuestion(stored.question);
  const entryStart = date(stored.entryStart);
  const edits = stored.edits.map(parseEdit);
  if (!question || !entryStart || edits.length === 0 || edits.some((edit) => edit === null)) return null;
  return { userId: stored.userId, question, entryStart, edits: edits as AwayEdit[] };
}

/** The waiting choice of this user, if any. */
export function loadPendingAwayChoice(userId: number): PendingAwayChoice | null {
  const text = safeGet(AWAY_PENDING_KEY);
  const pending = parsePendingAwayChoice(text);
  if (text && !pending) console.warn("A stored away choice could not be read and is not sent:", text);
  return pending && pending.userId === userId ? pending : null;
}

export function savePendingAwayChoice(pending: PendingAwayChoice): void {
  // Dates become ISO strings through their toJSON.
  safeSet(AWAY_PENDING_KEY, JSON.stringify(pending));
}

export function clearPendingAwayChoice(userId: number): void {
  const stored = parsePendingAwayChoice(safeGet(AWAY_PENDING_KEY));
  if (!stored || stored.userId === userId) safeRemove(AWAY_PENDING_KEY);
}
