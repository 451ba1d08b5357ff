// The pomodoro settings page's fields and the rule that turns a typed text into a value to save.
import type { User } from "@front/core/api/types";

export interface NumberFieldSpec {
  field: keyof User & `pomodoro_${string}`;
  label: string;
  min: number;
  max: number;
}

export const DURATION_FIELDS: NumberFieldSpec[] = [
  { field: "pomodoro_focus_duration", label: "Focus (min)", min: 1, max: 120 },
  { field: "pomodoro_short_break_duration", label: "Short break (min)", min: 1, max: 60 },
  { field: "pomodoro_long_break_duration", label: "Long break (min)", min: 1, max: 120 },
  { field: "pomodoro_sessions_before_long_break", label: "Sessions in series", min: 1, max: 10 },
];

export const EXTRA_TIME_FIELDS: NumberFieldSpec[] = [
  { field: "pomodoro_extra_focus_minutes", label: "Extra focus (min)", min: 1, max: 60 },
  { field: "pomodoro_extra_break_minutes", label: "Extra break (min)", min: 1, max: 60 },
];

export const SOUND_FIELDS = [
  { field: "pomodoro_sound_focus_end", label: "Focus ended", fallback: "achievement" },
  { field: "pomodoro_sound_break_end", label: "Break ended", fallback: "gentle-alarm" },
  { field: "pomodoro_sound_extra_time", label: "Extra time added", fallback: "sorted" },
] as const;

/**
 * The value a number field saves when the user leaves it: none when the text is not a number, is 0,
 * lies outside the range or equals the stored value (the field then shows the stored value again).
 */
export function valueToSave(text: string, spec: Pick<NumberFieldSpec, "min" | "max">, stored: unknown): number | null {
  const value = Number.parseInt(text.trim(), 10);
  if (!Number.isFinite(value) || value === 0 || value < spec.min || value > spec.max) return null;
  return value === stored ? null : value;
}
