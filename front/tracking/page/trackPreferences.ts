// The tracking page's device preferences: view, period and the scroll position of each view.
import { safeGet, safeSet } from "@front/core/stores/storage";
import type { TrackPeriod } from "../periodData";

export type TrackView = "tiles" | "tree" | "areas" | "alphabetical";

export const VIEW_KEY = "activities-view-mode";
export const PERIOD_KEY = "activities-time-period";
export const SCROLL_KEY = "activities-view-scroll-positions";

export const VIEWS: readonly TrackView[] = ["tiles", "tree", "areas", "alphabetical"];
export const PERIODS: readonly TrackPeriod[] = ["day", "week", "month", "year"];

export const VIEW_LABELS: Record<TrackView, string> = {
  tiles: "Tiles",
  tree: "Tree",
  areas: "By Area",
  alphabetical: "A-Z",
};
export const PERIOD_LABELS: Record<TrackPeriod, string> = { day: "Day", week: "Week", month: "Month", year: "Year" };

export type ScrollPositions = Record<TrackView, number>;

function oneOf<T extends string>(value: string | null, allowed: readonly T[], fallback: T): T {
  return allowed.includes(value as T) ? (value as T) : fallback;
}

export function readView(stored: string | null = safeGet(VIEW_KEY)): TrackView {
  return oneOf(stored, VIEWS, "tiles");
}

/** "By Area" needs life areas; without them the tiles show instead. */
export function effectiveView(view: TrackView, useAreas: boolean): TrackView {
  return view === "areas" && !useAreas ? "tiles" : view;
}

export function readPeriod(stored: string | null = safeGet(PERIOD_KEY)): TrackPeriod {
  return oneOf(stored, PERIODS, "day");
}

export function readScrollPositions(stored: string | null = safeGet(SCROLL_KEY)): ScrollPositions {
  const positions: ScrollPositions = { tiles: 0, tree: 0, areas: 0, alphabetical: 0 };
  try {
    const value: unknown = stored ? JSON.parse(stored) : null;
    if (value && typeof value === "object") {
      for (const view of VIEWS) {
        const px = (value as Record<string, unknown>)[view];
        if (typeof px === "number" && Number.isFinite(px) && px >= 0) positions[view] = px;
      }
    }
  } catch {
    // An unreadable value starts every view at the top.
  }
  return positions;
}

export function writeView(view: TrackView): void {
  safeSet(VIEW_KEY, view);
}

export function writePeriod(period: TrackPeriod): void {
  safeSet(PERIOD_KEY, period);
}

export function writeScrollPosition(view: TrackView, px: number): void {
  safeSet(SCROLL_KEY, JSON.stringify({ ...readScrollPositions(), [view]: Math.max(0, Math.round(px)) }));
}
