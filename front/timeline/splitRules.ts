// The split dialog's slider: which offsets it offers, where its thumb and ticks sit.

/** Whole seconds an entry lasts (to now while it runs). */
export function wholeSeconds(start: number, end: number): number {
  return Math.max(0, Math.floor((end - start) / 1000));
}

/** The whole entry a split divides, not only its part in the day: to its end, or to now while it runs. */
export function splitSpan(item: {
  start: number;
  end: number;
  isActive: boolean;
  entry: { start_time: string; end_time: string | null };
}): [number, number] {
  const start = Date.parse(item.entry.start_time);
  const end = !item.isActive && item.entry.end_time ? Date.parse(item.entry.end_time) : item.end;
  return [Number.isFinite(start) ? start : item.start, Number.isFinite(end) ? end : item.end];
}

/** The menu offers a split for entries of at least two seconds. */
export function canSplit(start: number, end: number): boolean {
  return end - start >= 2000;
}

export interface SplitSlider {
  n: number;
  min: number;
  max: number;
  initial: number;
  disabled: boolean;
}

export function splitSlider(n: number): SplitSlider | null {
  if (n < 2) return null;
  return { n, min: 1, max: n - 1, initial: Math.min(n - 1, Math.max(1, Math.floor(n / 2))), disabled: n <= 2 };
}

/** Percent of the bar's width reserved at each end: one second's share. */
export function reservedPercent(n: number): number {
  return (1 / n) * 100;
}

/** The thumb's left position in percent of the whole bar. */
export function thumbPercent(n: number, s: number): number {
  const e = reservedPercent(n);
  const fraction = n <= 2 ? 0.5 : (s - 1) / (n - 2);
  return e + fraction * (100 - 2 * e);
}

/** Tick positions in percent, every max(1, ceil(n / 60)) seconds; the first and last are accented. */
export function splitTicks(n: number): { percent: number; accent: boolean }[] {
  const step = Math.max(1, Math.ceil(n / 60));
  const count = Math.floor((n - 1) / step) + 2;
  return Array.from({ length: count }, (_, i) => {
    const last = i === count - 1;
    return { percent: last ? 100 : ((i * step) / n) * 100, accent: i === 0 || last };
  });
}
