// The board's keyboard model: one Tab stop, arrows over the drawn cells in the order they show on
// screen (row by row), Home to the first tile and End to the last (the add tile when there is one).

/**
 * The cell index an arrow, Home or End key moves to from `from`, among the focusable `stops`
 * (visual indexes, ascending); `ends` are the cells of Home and End, which skip empty cells. Null
 * when the key is not one of these or leads nowhere.
 */
export function nextStop(
  stops: readonly number[],
  from: number,
  key: string,
  columns: number,
  ends: { first: number; last: number } | null,
): number | null {
  if (stops.length === 0) return null;
  switch (key) {
    case "Home":
      return ends?.first ?? null;
    case "End":
      return ends?.last ?? null;
    case "ArrowRight":
      return stops.find((i) => i > from) ?? null;
    case "ArrowLeft":
      return stops.findLast((i) => i < from) ?? null;
    case "ArrowDown":
    case "ArrowUp": {
      // The nearest focusable cell in the same column, skipping cells that take no focus.
      const step = key === "ArrowDown" ? columns : -columns;
      const last = stops[stops.length - 1];
      for (let i = from + step; i >= 0 && i <= last; i += step) if (stops.includes(i)) return i;
      return null;
    }
    default:
      return null;
  }
}

/** Whether a key press asks for the focused element's context menu. */
export function isMenuKey(event: { key: string; shiftKey: boolean }): boolean {
  return event.key === "ContextMenu" || (event.shiftKey && event.key === "F10");
}
