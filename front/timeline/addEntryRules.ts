// The add-entry dialog's time fields: their opening values and the duration line with its errors.

const pad = (v: number) => String(v).padStart(2, "0");

/** Seconds after midnight for "HH:MM" or "HH:MM:SS"; null when it is not a time of day. */
export function parseTimeOfDay(value: string): number | null {
  const match = /^(\d{1,2}):(\d{2})(?::(\d{2}))?$/.exec(value.trim());
  if (!match) return null;
  const [h, m, s] = [Number(match[1]), Number(match[2]), Number(match[3] ?? 0)];
  if (h > 23 || m > 59 || s > 59) return null;
  return h * 3600 + m * 60 + s;
}

/** The opening values: an hour ago (not before midnight) until now, as HH:MM. */
export function initialTimes(now: Date): { start: string; end: string } {
  const minutes = now.getHours() * 60 + now.getMinutes();
  const from = Math.max(0, minutes - 60);
  return {
    start: `${pad(Math.floor(from / 60))}:${pad(from % 60)}`,
    end: `${pad(now.getHours())}:${pad(now.getMinutes())}`,
  };
}

/** The local instant of a time of day on a calendar date. */
export function instantOn(day: Date, secondsOfDay: number): Date {
  const h = Math.floor(secondsOfDay / 3600);
  const m = Math.floor((secondsOfDay % 3600) / 60);
  return new Date(day.getFullYear(), day.getMonth(), day.getDate(), h, m, secondsOfDay % 60);
}

export type DurationLine = { ok: true; seconds: number; start: Date; end: Date } | { ok: false; error: string };

export function durationLine(day: Date, start: string, end: string, now: Date): DurationLine {
  const from = parseTimeOfDay(start);
  const to = parseTimeOfDay(end);
  if (from === null || to === null || to - from <= 0) return { ok: false, error: "End must be after start" };
  const endAt = instantOn(day, to);
  if (endAt.getTime() > now.getTime()) return { ok: false, error: "End time cannot be in the future" };
  return { ok: true, seconds: to - from, start: instantOn(day, from), end: endAt };
}
