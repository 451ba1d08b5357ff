// The gesture of dragging a boundary: a mouse press starts at once, a touch after 150 ms of
// holding still; moves are applied at most once per frame and the end hands over the outcome.
import { useCallback, useEffect, useRef, useState } from "react";
import { haptic } from "@front/ui/haptics";
import type { DayBounds, DisplayEntry } from "./dayItems";
import { dragContext, dragOutcome, neighboursOf, type DragContext, type DragOutcome, type Edge } from "./dragRules";

export const TOUCH_HOLD_MS = 150;
export const TOUCH_PULSE_MS = 50;
export const TOUCH_SLOP_PX = 10;

export type TouchStage = "touching" | "pulsing" | "dragging";

export interface DragView {
  ctx: DragContext;
  /** The strip as it was when the drag began; it is not rebuilt while the drag lasts. */
  shown: DisplayEntry[];
  outcome: DragOutcome;
  pointerY: number;
  dy: number;
}

export interface BoundaryDrag {
  view: DragView | null;
  /** The handle a touch is holding, and how far the hold has come. */
  touch: { entryId: number; edge: Edge; stage: TouchStage } | null;
  startMouse(edge: Edge, entry: DisplayEntry, clientY: number): void;
  startTouch(edge: Edge, entry: DisplayEntry, clientY: number): void;
}

export interface BoundaryDragOptions {
  shown: DisplayEntry[];
  day: DayBounds;
  now: () => number;
  /** A drag got under way. */
  onStart?(): void;
  onEnd(ctx: DragContext, outcome: DragOutcome, pointerY: number): void;
}

export function useBoundaryDrag({ shown, day, now, onStart, onEnd }: BoundaryDragOptions): BoundaryDrag {
  const [view, setView] = useState<DragView | null>(null);
  const [touch, setTouch] = useState<BoundaryDrag["touch"]>(null);
  const latest = useRef({ shown, day, now, onStart, onEnd });
  latest.current = { shown, day, now, onStart, onEnd };
  const cleanup = useRef<(() => void) | null>(null);

  useEffect(() => () => cleanup.current?.(), []);

  const begin = useCallback((edge: Edge, entry: DisplayEntry, startY: number, kind: "mouse" | "touch") => {
    cleanup.current?.();
    const { shown, day } = latest.current;
    const current = shown.find((e) => e.id === entry.id);
    if (!current) return;
    const ctx = dragContext(edge, current, neighboursOf(shown, current.id), day);
    let frame: number | null = null;
    let pointerY = startY;
    let lastMinute: number | null = null;
    const outcomeAt = (y: number) => dragOutcome(ctx, y - startY, latest.current.day, latest.current.now());
    const render = () => {
      frame = null;
      const outcome = outcomeAt(pointerY);
      if (outcome.kind === "move") {
        const minute = Math.floor(outcome.time / 60_000);
        if (lastMinute !== null && minute !== lastMinute) haptic("light");
        lastMinute = minute;
      }
      setView({ ctx, shown, outcome, pointerY, dy: pointerY - startY });
    };
    const move = (y: number) => {
      pointerY = y;
      if (frame === null) frame = requestAnimationFrame(render);
    };
    const stop = () => {
      if (frame !== null) cancelAnimationFrame(frame);
      document.removeEventListener("mousemove", onMouseMove);
      document.removeEventListener("mouseup", onMouseUp);
      document.removeEventListener("touchmove", onTouchMove);
      document.removeEventListener("touchend", onTouchEnd);
      document.removeEventListener("touchcancel", onTouchCancel);
      cleanup.current = null;
      setView(null);
      setTouch(null);
    };
    const finish = () => {
      const outcome = outcomeAt(pointerY);
      stop();
      latest.current.onEnd(ctx, outcome, pointerY);
    };
    const onMouseMove = (e: MouseEvent) => move(e.clientY);
    const onMouseUp = () => finish();
    const onTouchMove = (e: TouchEvent) => {
      if (e.cancelable) e.preventDefault();
      if (e.touches[0]) move(e.touches[0].clientY);
    };
    const onTouchEnd = () => finish();
    const onTouchCancel = () => stop();
    if (kind === "mouse") {
      document.addEventListener("mousemove", onMouseMove);
      document.addEventListener("mouseup", onMouseUp);
    } else {
      document.addEventListener("touchmove", onTouchMove, { passive: false });
      document.addEventListener("touchend", onTouchEnd);
      document.addEventListener("touchcancel", onTouchCancel);
    }
    cleanup.current = stop;
    latest.current.onStart?.();
    setView({ ctx, shown, outcome: { kind: "none", reason: "unchanged" }, pointerY, dy: 0 });
  }, []);

  const startMouse = useCallback(
    (edge: Edge, entry: DisplayEntry, clientY: number) => begin(edge, entry, clientY, "mouse"),
    [begin],
  );

  const startTouch = useCallback(
    (edge: Edge, entry: DisplayEntry, clientY: number) => {
      cleanup.current?.();
      setTouch({ entryId: entry.id, edge, stage: "touching" });
      const pulse = setTimeout(() => setTouch((t) => t && { ...t, stage: "pulsing" }), TOUCH_PULSE_MS);
      const hold = setTimeout(() => {
        release();
        haptic("medium");
        setTouch({ entryId: entry.id, edge, stage: "dragging" });
        begin(edge, entry, clientY, "touch");
      }, TOUCH_HOLD_MS);
      const onMove = (e: TouchEvent) => {
        const t = e.touches[0];
        if (t && Math.abs(t.clientY - clientY) > TOUCH_SLOP_PX) cancel();
      };
      const cancel = () => {
        release();
        setTouch(null);
      };
      const release = () => {
        clearTimeout(pulse);
        clearTimeout(hold);
        document.removeEventListener("touchmove", onMove);
        document.removeEventListener("touchend", cancel);
        document.removeEventListener("touchcancel", cancel);
        cleanup.current = null;
      };
      document.addEventListener("touchmove", onMove);
      document.addEventListener("touchend", cancel);
      document.addEventListener("touchcancel", cancel);
      cleanup.current = cancel;
    },
    [begin],
  );

  return { view, touch, startMouse, startTouch };
}
