// The history page's mode and date: where they start from, the address each one is written to,
// and what following today means.
import { safeGet, safeSet } from "@front/core/stores/storage";
import { isCurrentPeriod, localDateString, parseLocalDate } from "@front/statistics/periods";

export const HISTORY_MODES = ["day", "week", "month", "year"] as const;
export type HistoryMode = (typeof HISTORY_MODES)[number];
export const HISTORY_MODE_KEY = "history-view-mode";
export const MODE_LABELS: Record<HistoryMode, string> = { day: "Day", week: "Week", month: "Month", year: "Year" };

export function isHistoryMode(value: unknown): value is HistoryMode {
  return typeof value === "string" && (HISTORY_MODES as readonly string[]).includes(value);
}

export function storedMode(): HistoryMode {
  const stored = safeGet(HISTORY_MODE_KEY);
  return isHistoryMode(stored) ? stored : "day";
}

export function storeMode(mode: HistoryMode): void {
  safeSet(HISTORY_MODE_KEY, mode);
}

export interface HistoryStart {
  mode: HistoryMode;
  date: Date;
  followToday: boolean;
}

/** The state a visit starts in: the address first, then the stored mode, then today. */
export function initialState(params: URLSearchParams, today: Date = new Date()): HistoryStart {
  const fromAddress = params.get("mode");
  const date = parseLocalDate(params.get("date"));
  return {
    mode: isHistoryMode(fromAddress) ? fromAddress : storedMode(),
    date: date ?? new Date(today.getFullYear(), today.getMonth(), today.getDate()),
    followToday: !params.has("date"),
  };
}

export function isCurrent(mode: HistoryMode, date: Date, weekStartDay: number, today: Date = new Date()): boolean {
  return isCurrentPeriod(mode, date, weekStartDay, today);
}

/** The address of a mode's period: the short form for the current period, else with its date. */
export function historyAddress(mode: HistoryMode, date: Date, current: boolean): string {
  const params = new URLSearchParams();
  if (mode !== "day") params.set("mode", mode);
  if (!current) params.set("date", localDateString(date));
  const query = params.toString();
  return query ? `/history?${query}` : "/history";
}

/**
 * A step to another period of the mode: today's period follows the clock from now on, any
 * other period stays where it is.
 */
export function navigateTo(mode: HistoryMode, date: Date, weekStartDay: number, today: Date = new Date()) {
  const current = isCurrent(mode, date, weekStartDay, today);
  return { date, followToday: current, address: historyAddress(mode, date, current) };
}
