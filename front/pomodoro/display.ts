// What the pomodoro screens show, worked out from the provider state alone.
import type { User } from "@front/core/api/types";
import type { PomodoroPhase, PomodoroSettings } from "./settings";

/** "mm:ss" from whole seconds rounded up; minutes are never capped and there is no hour part. */
export function timeText(remainingMs: number): string {
  const seconds = Math.max(0, Math.ceil(remainingMs / 1000));
  const minutes = Math.floor(seconds / 60);
  return `${String(minutes).padStart(2, "0")}:${String(seconds % 60).padStart(2, "0")}`;
}

/** The digits flash red in the last five seconds of a running phase. */
export function isFlashing(remainingMs: number, isPaused: boolean): boolean {
  return !isPaused && remainingMs > 0 && remainingMs <= 5000;
}

export type DotState = "filled" | "current" | "empty";

/** One dot per session of the series: done, the current one, still to come. */
export function sessionDots(sessionNumber: number, phase: PomodoroPhase, count: number): DotState[] {
  const current = phase === "focus" ? sessionNumber - 1 : sessionNumber;
  return Array.from({ length: Math.max(0, count) }, (_, i) =>
    i < current ? "filled" : i === current ? "current" : "empty",
  );
}

export function sessionLine(sessionNumber: number, sessionsPerSeries: number, seriesNumber: number): string {
  const series = seriesNumber > 1 ? ` (series ${seriesNumber})` : "";
  return `Session ${sessionNumber} of ${sessionsPerSeries}${series}`;
}

export const PHASE_TITLES: Record<PomodoroPhase, string> = {
  focus: "Focus",
  short_break: "Short Break",
  long_break: "Long Break",
};

/** Progress ring fill: what is left of the total, clamped to 0..1. */
export function ringFraction(remainingMs: number, totalMs: number): number {
  if (totalMs <= 0) return 0;
  return Math.min(1, Math.max(0, remainingMs / totalMs));
}

const PROFILE_MINUTES: Record<PomodoroPhase, [keyof User, number]> = {
  focus: ["pomodoro_focus_duration", 25],
  short_break: ["pomodoro_short_break_duration", 5],
  long_break: ["pomodoro_long_break_duration", 30],
};

/** Minutes of a phase as the profile has them (25, 5, 30 when absent). */
export function profilePhaseMinutes(user: User | null | undefined, phase: PomodoroPhase): number {
  const [field, fallback] = PROFILE_MINUTES[phase];
  const value = user?.[field];
  return typeof value === "number" ? value : fallback;
}

export function profileSessionsPerSeries(user: User | null | undefined): number {
  const value = user?.pomodoro_sessions_before_long_break;
  return typeof value === "number" ? value : 4;
}

/** Sessions per series: the running snapshot's, else the profile's, else 4. */
export function sessionsPerSeries(snapshot: PomodoroSettings | null, user: User | null | undefined): number {
  return snapshot?.sessionsBeforeLongBreak ?? profileSessionsPerSeries(user);
}

/** Minutes of the current phase: the snapshot's length, else the profile's minutes. */
export function phaseMinutes(
  phase: PomodoroPhase,
  snapshot: PomodoroSettings | null,
  user: User | null | undefined,
): number {
  if (!snapshot) return profilePhaseMinutes(user, phase);
  const ms =
    phase === "focus"
      ? snapshot.focusDurationMs
      : phase === "short_break"
        ? snapshot.shortBreakDurationMs
        : snapshot.longBreakDurationMs;
  return Math.round(ms / 60_000);
}

/**
 * Whether the full-window overlay shows: a running session that is not minimised, or the Ready
 * screen while no session runs (a session started elsewhere replaces it).
 */
export function overlayVisible(
  signedIn: boolean,
  s: { isActive: boolean; isMinimized: boolean; isOpen: boolean },
): boolean {
  return signedIn && ((s.isActive && !s.isMinimized) || (s.isOpen && !s.isActive));
}
