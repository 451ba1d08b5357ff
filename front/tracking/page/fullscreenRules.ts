// How the fullscreen panes follow swipes and sideways wheel movement.

export type Pane = "tracking" | "history";
export const PANES: readonly Pane[] = ["tracking", "history"];

export const SWIPE_SHARE = 0.25;
export const WHEEL_THRESHOLD = 80;

/** The strip's offset for a horizontal drag of `dx` px: a third of it beyond the first or last pane. */
export function swipeOffset(paneIndex: number, dx: number): number {
  const beyond = (paneIndex === 0 && dx > 0) || (paneIndex === PANES.length - 1 && dx < 0);
  return beyond ? dx / 3 : dx;
}

/** A release more than a quarter of the window towards the other pane switches to it. */
export function paneAfterSwipe(pane: Pane, dx: number, width: number): Pane {
  if (pane === "tracking" && dx < -SWIPE_SHARE * width) return "history";
  if (pane === "history" && dx > SWIPE_SHARE * width) return "tracking";
  return pane;
}

export function paneAfterWheel(pane: Pane, sum: number): Pane {
  if (pane === "tracking" && sum > WHEEL_THRESHOLD) return "history";
  if (pane === "history" && sum < -WHEEL_THRESHOLD) return "tracking";
  return pane;
}
