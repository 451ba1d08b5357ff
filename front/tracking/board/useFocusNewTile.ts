// After the board asks for a new activity, focus goes to its tile once it shows, so that it does
// not fall back to the page's body when the form closes.
import { useCallback, useEffect, useRef } from "react";

const dialogOpen = () => document.querySelector('[role="dialog"], [role="alertdialog"]') !== null;

/**
 * Returns `expect()`: call it when asking for a new activity. The next activity id that appears is
 * focused through `focus(cell)` once no dialog is open; a key or press on the board first cancels it.
 */
export function useFocusNewTile(
  ids: readonly number[],
  cells: ReadonlyMap<number, number>,
  focus: (cell: number) => void,
): { expect(): void; cancel(): void } {
  const known = useRef<Set<number> | null>(null);
  const latest = useRef({ cells, focus });
  latest.current = { cells, focus };

  useEffect(() => {
    const before = known.current;
    if (!before) return;
    const added = ids.filter((id) => !before.has(id)).pop();
    if (added === undefined) return;
    known.current = null;
    const focusNew = () => {
      const cell = latest.current.cells.get(added);
      if (cell !== undefined) latest.current.focus(cell);
    };
    if (!dialogOpen()) return focusNew();
    // The form's closing hands focus back to its opener first; the new tile takes it after.
    const observer = new MutationObserver(() => {
      if (dialogOpen()) return;
      observer.disconnect();
      requestAnimationFrame(focusNew);
    });
    observer.observe(document.body, { childList: true, subtree: true });
    return () => observer.disconnect();
  }, [ids]);

  const expect = useCallback(() => {
    known.current = new Set(latest.current.cells.keys());
  }, []);
  const cancel = useCallback(() => {
    known.current = null;
  }, []);
  return { expect, cancel };
}
