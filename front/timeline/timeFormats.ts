// How the timeline writes clock times and durations.

/** A clock time in the user's locale; "--:--" when the instant is not valid. */
export function clockTime(instant: number | Date, withSeconds = false): string {
  const date = typeof instant === "number" ? new Date(instant) : instant;
  if (Number.isNaN(date.getTime())) return "--:--";
  return date.toLocaleTimeString(undefined, {
    hour: "numeric",
    minute: "2-digit",
    ...(withSeconds ? { second: "2-digit" } : {}),
  });
}

function parts(seconds: number): [number, number, number] {
  const s = Math.max(0, Math.floor(seconds));
  return [Math.floor(s / 3600), Math.floor((s % 3600) / 60), s % 60];
}

/** 1h 5m 3s, 5m 3s. */
export function durationWithSeconds(seconds: number): string {
  const [h, m, s] = parts(seconds);
  return h > 0 ? `${h}h ${m}m ${s}s` : `${m}m ${s}s`;
}

/** 1h 5m, 5m. */
export function durationWithoutSeconds(seconds: number): string {
  const [h, m] = parts(seconds);
  return h > 0 ? `${h}h ${m}m` : `${m}m`;
}

/** The shortest form: 2h 5m, 2h, 5m 3s, 5m, 42s; `hoursWithMinutes` always writes 2h 0m. */
export function shortDuration(seconds: number, hoursWithMinutes = false): string {
  const [h, m, s] = parts(seconds);
  if (h > 0) return m > 0 || hoursWithMinutes ? `${h}h ${m}m` : `${h}h`;
  if (m > 0) return s > 0 ? `${m}m ${s}s` : `${m}m`;
  return `${s}s`;
}

/** The strip's header total: whole minutes, rounded, as 3h 25m or 0h 40m. */
export { formatDayTotal as dayTotal } from "@front/core/time/durations";
