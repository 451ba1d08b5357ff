// The running-time text of tiles, tree rows and goal chips.

function pad(value: number): string {
  return String(value).padStart(2, "0");
}

/** "h:mm:ss", or "m:ss" below one hour. */
export function formatShortClock(total: number): string {
  const s = Math.max(0, Math.floor(total));
  const h = Math.floor(s / 3600);
  const m = Math.floor((s % 3600) / 60);
  return h > 0 ? `${h}:${pad(m)}:${pad(s % 60)}` : `${m}:${pad(s % 60)}`;
}
