// How durations are written: compact ("1h 15m"), goal, seconds ("1m 1s"), fractional minutes and day totals.

function hoursAndMinutes(minutes: number): string {
  const sign = minutes < 0 ? "-" : "";
  const m = Math.abs(minutes);
  const h = Math.floor(m / 60);
  const r = m - h * 60;
  if (h === 0) return `${sign}${r}m`;
  if (r === 0) return `${sign}${h}h`;
  return `${sign}${h}h ${r}m`;
}

/** Minutes rounded to whole minutes: 0 → "0m", 60 → "1h", 75 → "1h 15m", 59.6 → "1h". */
export function formatCompactDuration(minutes: number): string {
  if (!Number.isFinite(minutes)) return "0m";
  return hoursAndMinutes(Math.round(minutes) || 0);
}

/** A goal's minutes as given, or "No goal" when there is none. */
export function formatGoalDuration(minutes: number | null | undefined): string {
  if (minutes === null || minutes === undefined || typeof minutes !== "number" || Number.isNaN(minutes))
    return "No goal";
  return hoursAndMinutes(minutes);
}

/** Whole seconds: 59 → "59s", 61 → "1m 1s", 3600 → "1h 0m 0s". */
export function formatSecondsDuration(seconds: number): string {
  const s = Math.max(0, Math.trunc(Number.isFinite(seconds) ? seconds : 0));
  const h = Math.trunc(s / 3600);
  const m = Math.trunc((s % 3600) / 60);
  const r = s % 60;
  if (h > 0) return `${h}h ${m}m ${r}s`;
  if (m > 0) return `${m}m ${r}s`;
  return `${r}s`;
}

/**
 * Possibly fractional minutes written as seconds duration. The seconds are rounded on the whole
 * value so that 1.999 minutes reads "2m 0s" rather than "1m 60s".
 */
export function formatFractionalMinutes(minutes: number): string {
  return formatSecondsDuration(Math.round((Number.isFinite(minutes) ? minutes : 0) * 60));
}

/** A day's sum of milliseconds with both parts always shown: "0h 5m". */
export function formatDayTotal(milliseconds: number): string {
  const m = Math.max(0, Math.round((Number.isFinite(milliseconds) ? milliseconds : 0) / 60_000));
  return `${Math.floor(m / 60)}h ${m % 60}m`;
}

/** A running clock's whole seconds, always with the hour part: 16 → "0:00:16", 15554 → "4:19:14". */
export function formatRunningClock(seconds: number): string {
  const s = Math.max(0, Math.floor(Number.isFinite(seconds) ? seconds : 0));
  const h = Math.floor(s / 3600);
  const m = Math.floor((s % 3600) / 60);
  return `${h}:${String(m).padStart(2, "0")}:${String(s % 60).padStart(2, "0")}`;
}
