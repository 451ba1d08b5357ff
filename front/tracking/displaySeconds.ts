// Seconds an activity shows: the period's closed time, plus runs that ended here since that time
// was last loaded, plus the live part while it runs.
import type { TrackedTime } from "@front/core/api/types";

/** Tiles carry runs of at least 1 s, list rows of at least 5 s. */
export const TILE_CARRY_MIN = 1;
export const ROW_CARRY_MIN = 5;

export function trackedSeconds(time: TrackedTime | undefined | null): number {
  if (!time) return 0;
  return time.hours * 3600 + time.minutes * 60 + time.seconds;
}

export function toTrackedTime(total: number): TrackedTime {
  const s = Math.max(0, Math.round(total));
  return { hours: Math.floor(s / 3600), minutes: Math.floor((s % 3600) / 60), seconds: s % 60 };
}

export interface CarryState {
  base: number;
  carried: number;
  lastLive: number;
  wasRunning: boolean;
  date: string | null;
}

export interface CarryInput {
  base: number;
  running: boolean;
  live: number;
  minimum: number;
  /** The local date for rows, which drop carried time at midnight; null for tiles. */
  date?: string | null;
}

export function initialCarry(base: number): CarryState {
  return { base, carried: 0, lastLive: 0, wasRunning: false, date: null };
}

/**
 * One redraw: returns the next state and the seconds to show. Applying the same input twice
 * changes nothing the second time, so a repeated render is harmless.
 */
export function stepCarry(state: CarryState, input: CarryInput): { state: CarryState; displayed: number } {
  const date = input.date ?? null;
  const live = input.running ? input.live : 0;
  if (input.base !== state.base) {
    // The new base already holds what was carried; live joins again from the next redraw.
    return {
      state: { base: input.base, carried: 0, lastLive: live, wasRunning: input.running, date },
      displayed: input.base,
    };
  }
  let carried = state.date !== null && date !== null && date !== state.date ? 0 : state.carried;
  if (state.wasRunning && !input.running && state.lastLive >= input.minimum) carried += state.lastLive;
  const next: CarryState = { base: input.base, carried, lastLive: live, wasRunning: input.running, date };
  if (
    next.carried === state.carried &&
    next.lastLive === state.lastLive &&
    next.wasRunning === state.wasRunning &&
    next.date === state.date
  ) {
    return { state, displayed: input.base + carried + live };
  }
  return { state: next, displayed: input.base + carried + live };
}
