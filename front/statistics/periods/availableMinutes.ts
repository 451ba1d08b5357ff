// The minutes a report period offers, the base of the "% of" figure on the statistics page.
import { addDays, localMidnight, parseLocalDate } from "@front/core/time/calendar";

/**
 * Minutes from the first day's midnight to now while the period is still running, otherwise the
 * whole period. Counted between real local midnights, so a week with a clock change offers
 * 60 minutes less or more than 7 × 1440 and a fully tracked 25-hour day reads 100 %.
 */
export function availableMinutes(
  period: { start: string; end: string } | null | undefined,
  now: Date = new Date(),
): number {
  if (!period) return 0;
  const first = parseLocalDate(period.start);
  const last = parseLocalDate(period.end);
  if (!first || !last) return 0;
  const endOfLast = addDays(last, 1).getTime();
  if (endOfLast > localMidnight(now).getTime()) {
    return Math.max(0, Math.trunc((now.getTime() - first.getTime()) / 60_000));
  }
  return Math.max(0, Math.round((endOfLast - first.getTime()) / 60_000));
}

/** Tracked minutes as a share of the available ones, with one decimal; null when nothing is available. */
export function shareOfAvailable(totalMinutes: number, available: number): string | null {
  if (available <= 0) return null;
  return ((totalMinutes / available) * 100).toFixed(1);
}
