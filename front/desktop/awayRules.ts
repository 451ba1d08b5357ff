// What a return from being away asks and what each answer does to the entries, as plain data:
// the caller sends the edits through the service's own editing requests, so other devices see them.
import { localDateString } from "@front/core/time/dates";

export interface AwaySpan {
  /** The last input before going away (the shell backdates by the threshold). */
  from: Date;
  /** The first input after coming back. */
  to: Date;
}

export interface RunningEntry {
  id: number;
  activityId: number;
  activityName: string;
  start: Date;
}

export interface AwayContext {
  span: AwaySpan;
  running: RunningEntry | null;
  thresholdMs: number;
  excludedActivityIds: readonly number[];
  inPomodoroBreak: boolean;
}

export type SkipReason = "off" | "break" | "nothing-runs" | "changed-elsewhere" | "excluded" | "too-short";

export type AwayQuestion =
  | { kind: "ask"; entryId: number; activityId: number; activityName: string; from: Date; to: Date }
  | { kind: "skip"; reason: SkipReason };

export type AwayChoice = { kind: "keep" } | { kind: "stop"; restart: boolean } | { kind: "give"; activityId: number };

export type AwayEdit =
  | { kind: "stop" }
  | { kind: "end-at"; entryId: number; at: Date; selectedDate: string }
  | { kind: "delete"; entryId: number }
  | { kind: "start"; activityId: number }
  | { kind: "paint"; activityId: number; from: Date; to: Date };

export function awayQuestion(ctx: AwayContext): AwayQuestion {
  const skip = (reason: SkipReason): AwayQuestion => ({ kind: "skip", reason });
  if (ctx.thresholdMs <= 0) return skip("off");
  if (ctx.inPomodoroBreak) return skip("break");
  const entry = ctx.running;
  if (!entry) return skip("nothing-runs");
  // Started while the user was away: someone did it on another device, which answers the question.
  if (entry.start.getTime() > ctx.span.from.getTime()) return skip("changed-elsewhere");
  if (ctx.excludedActivityIds.includes(entry.activityId)) return skip("excluded");
  if (ctx.span.to.getTime() - ctx.span.from.getTime() < ctx.thresholdMs) return skip("too-short");
  return {
    kind: "ask",
    entryId: entry.id,
    activityId: entry.activityId,
    activityName: entry.activityName,
    from: ctx.span.from,
    to: ctx.span.to,
  };
}

export function awayEdits(
  question: Extract<AwayQuestion, { kind: "ask" }>,
  choice: AwayChoice,
  entryStart: Date,
): AwayEdit[] {
  switch (choice.kind) {
    case "keep":
      return [];
    case "stop": {
      // Stopped now, then its end moved back; an entry that began as the user left goes entirely.
      const end: AwayEdit =
        question.from.getTime() <= entryStart.getTime()
          ? { kind: "delete", entryId: question.entryId }
          : {
              kind: "end-at",
              entryId: question.entryId,
              at: question.from,
              selectedDate: localDateString(question.from),
            };
      const edits: AwayEdit[] = [{ kind: "stop" }, end];
      if (choice.restart) edits.push({ kind: "start", activityId: question.activityId });
      return edits;
    }
    case "give":
      // A new entry over the away span: the service cuts the running entry at both ends and the
      // part after the return keeps running.
      if (choice.activityId === question.activityId) return [];
      return [{ kind: "paint", activityId: choice.activityId, from: question.from, to: question.to }];
  }
}

function clock(date: Date): string {
  return `${String(date.getHours()).padStart(2, "0")}:${String(date.getMinutes()).padStart(2, "0")}`;
}

export function awayDuration(ms: number): string {
  const minutes = Math.max(1, Math.round(ms / 60_000));
  if (minutes < 60) return `${minutes} min`;
  const hours = Math.floor(minutes / 60);
  const rest = minutes % 60;
  return rest === 0 ? `${hours} h` : `${hours} h ${rest} min`;
}

/** "You were away 25 min (10:05–10:30)". */
export function awayText(span: AwaySpan): string {
  return `You were away ${awayDuration(span.to.getTime() - span.from.getTime())} (${clock(span.from)}–${clock(span.to)})`;
}
