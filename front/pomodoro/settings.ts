// The settings a pomodoro session runs with: copied from the profile when the session starts and
// carried with the session record, so later profile edits never change a running session.
import type { User } from "@front/core/api/types";

export type PomodoroPhase = "focus" | "short_break" | "long_break";

export interface PomodoroSettings {
  autoSwitch: boolean;
  extraFocusMs: number;
  extraBreakMs: number;
  promptActivitySwitch: boolean;
  focusDurationMs: number;
  shortBreakDurationMs: number;
  longBreakDurationMs: number;
  sessionsBeforeLongBreak: number;
  soundFocusEnd: string;
  soundBreakEnd: string;
  soundExtraTime: string;
}

const MINUTE_MS = 60_000;

export const DEFAULT_SETTINGS: PomodoroSettings = {
  autoSwitch: true,
  extraFocusMs: 5 * MINUTE_MS,
  extraBreakMs: 1 * MINUTE_MS,
  promptActivitySwitch: true,
  focusDurationMs: 25 * MINUTE_MS,
  shortBreakDurationMs: 5 * MINUTE_MS,
  longBreakDurationMs: 30 * MINUTE_MS,
  sessionsBeforeLongBreak: 4,
  soundFocusEnd: "achievement",
  soundBreakEnd: "gentle-alarm",
  soundExtraTime: "sorted",
};

export const SETTINGS_FIELDS = Object.keys(DEFAULT_SETTINGS) as (keyof PomodoroSettings)[];

function given<T>(value: T | null | undefined, fallback: T): T {
  // Only an absent or null value takes the default; a stored false or 0 stays.
  return value === null || value === undefined ? fallback : value;
}

function minutes(value: number | null | undefined, fallbackMs: number): number {
  return typeof value === "number" ? value * MINUTE_MS : fallbackMs;
}

/** Derives the settings from the profile; a missing profile gives the defaults. */
export function settingsFromProfile(user: User | null | undefined): PomodoroSettings {
  const d = DEFAULT_SETTINGS;
  if (!user) return { ...d };
  return {
    autoSwitch: given(user.pomodoro_auto_switch_mode, d.autoSwitch),
    extraFocusMs: minutes(user.pomodoro_extra_focus_minutes, d.extraFocusMs),
    extraBreakMs: minutes(user.pomodoro_extra_break_minutes, d.extraBreakMs),
    promptActivitySwitch: given(user.pomodoro_prompt_activity_switch, d.promptActivitySwitch),
    focusDurationMs: minutes(user.pomodoro_focus_duration, d.focusDurationMs),
    shortBreakDurationMs: minutes(user.pomodoro_short_break_duration, d.shortBreakDurationMs),
    longBreakDurationMs: minutes(user.pomodoro_long_break_duration, d.longBreakDurationMs),
    sessionsBeforeLongBreak: given(user.pomodoro_sessions_before_long_break, d.sessionsBeforeLongBreak),
    soundFocusEnd: given(user.pomodoro_sound_focus_end, d.soundFocusEnd),
    soundBreakEnd: given(user.pomodoro_sound_break_end, d.soundBreakEnd),
    soundExtraTime: given(user.pomodoro_sound_extra_time, d.soundExtraTime),
  };
}

/** The snapshot a stored or received record carries: only one with `focusDurationMs` has one. */
export function snapshotFromRecord(record: Partial<PomodoroSettings> | null | undefined): PomodoroSettings | null {
  if (!record || typeof record.focusDurationMs !== "number") return null;
  const snapshot = { ...DEFAULT_SETTINGS };
  for (const field of SETTINGS_FIELDS) {
    const value = record[field];
    if (value !== null && value !== undefined) (snapshot as Record<string, unknown>)[field] = value;
  }
  return snapshot;
}

/** The length of a phase under the given settings. */
export function phaseLengthMs(phase: PomodoroPhase, settings: PomodoroSettings): number {
  if (phase === "focus") return settings.focusDurationMs;
  return phase === "short_break" ? settings.shortBreakDurationMs : settings.longBreakDurationMs;
}

/** The break that follows the focus of session N. */
export function breakAfterFocus(sessionNumber: number, settings: PomodoroSettings): PomodoroPhase {
  const every = Math.max(1, settings.sessionsBeforeLongBreak);
  return sessionNumber % every === 0 ? "long_break" : "short_break";
}

/** The session and series numbers of the focus that follows a break. */
export function focusAfterBreak(
  sessionNumber: number,
  seriesNumber: number,
  settings: PomodoroSettings,
): { sessionNumber: number; seriesNumber: number } {
  return sessionNumber >= settings.sessionsBeforeLongBreak
    ? { sessionNumber: 1, seriesNumber: seriesNumber + 1 }
    : { sessionNumber: sessionNumber + 1, seriesNumber };
}

/** The phase rule A leads to from the given phase. */
export function nextPhase(phase: PomodoroPhase, sessionNumber: number, settings: PomodoroSettings): PomodoroPhase {
  return phase === "focus" ? breakAfterFocus(sessionNumber, settings) : "focus";
}
