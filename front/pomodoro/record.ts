// The session record kept under "pomodoro_state" on this device and exchanged over the live
// channel; every client works out the remaining time from it and the wall clock.
import { safeGet, safeRemove, safeSet } from "@front/core/stores/storage";
import type { PomodoroPhase, PomodoroSettings } from "./settings";

export const POMODORO_STATE_KEY = "pomodoro_state";

export interface ActivePomodoroState extends Partial<PomodoroSettings> {
  active: true;
  phase: PomodoroPhase;
  isPaused?: boolean;
  focusActivityId: number | null;
  breakActivityId: number | null;
  preferredBreakActivityId?: number | null;
  sessionNumber: number;
  seriesNumber?: number;
  phaseStartTime: string;
  phaseDurationMs: number;
  originalDurationMs?: number;
  extensionMs?: number;
}

export type PomodoroState = ActivePomodoroState | { active: false };

const PHASES: readonly string[] = ["focus", "short_break", "long_break"];

/** Accepts only an active record with the fields a countdown needs; anything else is no session. */
export function asActiveRecord(value: unknown): ActivePomodoroState | null {
  if (!value || typeof value !== "object") return null;
  const r = value as Record<string, unknown>;
  if (r.active !== true || !PHASES.includes(r.phase as string)) return null;
  if (typeof r.phaseDurationMs !== "number" || typeof r.phaseStartTime !== "string") return null;
  if (Number.isNaN(Date.parse(r.phaseStartTime))) return null;
  return r as unknown as ActivePomodoroState;
}

export function readStoredRecord(): ActivePomodoroState | null {
  const text = safeGet(POMODORO_STATE_KEY);
  if (!text) return null;
  try {
    return asActiveRecord(JSON.parse(text));
  } catch {
    return null;
  }
}

export function writeStoredRecord(record: PomodoroState): void {
  if (record.active) safeSet(POMODORO_STATE_KEY, JSON.stringify(record));
  else safeRemove(POMODORO_STATE_KEY);
}

/** The record as it goes out: defaults filled in, optional lengths only when set, snapshot attached. */
export function toWireState(record: PomodoroState, snapshot: PomodoroSettings | null): PomodoroState {
  if (!record.active) return { active: false };
  const state: ActivePomodoroState = {
    active: true,
    phase: record.phase,
    isPaused: record.isPaused ?? false,
    focusActivityId: record.focusActivityId,
    breakActivityId: record.breakActivityId,
    preferredBreakActivityId: record.preferredBreakActivityId ?? null,
    sessionNumber: record.sessionNumber,
    seriesNumber: record.seriesNumber ?? 1,
    phaseStartTime: record.phaseStartTime,
    phaseDurationMs: record.phaseDurationMs,
  };
  if (record.originalDurationMs !== undefined) state.originalDurationMs = record.originalDurationMs;
  if (record.extensionMs !== undefined) state.extensionMs = record.extensionMs;
  if (snapshot) Object.assign(state, snapshot);
  return state;
}

/** Time left in a running record at `now`, never below zero. */
export function remainingOf(record: ActivePomodoroState, now: number): number {
  return Math.max(0, record.phaseDurationMs - (now - Date.parse(record.phaseStartTime)));
}
