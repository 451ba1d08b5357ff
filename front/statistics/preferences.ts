// The statistics pages' device preferences: list view, area percentage base and the details filters.
import { safeGet, safeSet } from "@front/core/stores/storage";
import type { PercentageBase } from "@front/core/api/types";

export type ActivityViewMode = "flat" | "tree";

const VIEW_MODE_KEY = "statistics-activity-view-mode";
const PERCENTAGE_BASE_KEY = "statistics-area-percentage-base";
const HIDE_LEADING_EMPTY_KEY = "statistics-history-hide-leading-empty";
const HIDE_CURRENT_KEY = "statistics-history-hide-current-period";

function readChoice<T extends string>(key: string, values: readonly T[], fallback: T): T {
  const stored = safeGet(key);
  return (values as readonly string[]).includes(stored ?? "") ? (stored as T) : fallback;
}

export const statisticsPreferences = {
  viewMode: (): ActivityViewMode => readChoice(VIEW_MODE_KEY, ["flat", "tree"], "flat"),
  setViewMode: (mode: ActivityViewMode) => safeSet(VIEW_MODE_KEY, mode),
  percentageBase: (): PercentageBase => readChoice(PERCENTAGE_BASE_KEY, ["assigned_only", "all_time"], "assigned_only"),
  setPercentageBase: (base: PercentageBase) => safeSet(PERCENTAGE_BASE_KEY, base),
  /** On unless "false" is stored. */
  hideLeadingEmpty: (): boolean => safeGet(HIDE_LEADING_EMPTY_KEY) !== "false",
  setHideLeadingEmpty: (on: boolean) => safeSet(HIDE_LEADING_EMPTY_KEY, String(on)),
  /** Off unless "true" is stored. */
  hideCurrentPeriod: (): boolean => safeGet(HIDE_CURRENT_KEY) === "true",
  setHideCurrentPeriod: (on: boolean) => safeSet(HIDE_CURRENT_KEY, String(on)),
};
