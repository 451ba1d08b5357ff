// Mouse and touch dragging of tiles: a mouse drag starts after 5 px; a touch drag after a 500 ms
// press (ring from 100 ms), locks page scrolling, scrolls near the viewport's edges, and a still
// release opens the tile's menu instead of dropping.
import { useCallback, useEffect, useRef, useState, type MouseEvent, type TouchEvent } from "react";
import { haptic } from "@front/ui/haptics";

export const MOUSE_DRAG_PX = 5;
export const TOUCH_RING_MS = 100;
export const TOUCH_DRAG_MS = 500;
export const TOUCH_CANCEL_PX = 10;
export const TOUCH_STILL_PX = 5;
export const AUTO_SCROLL_BAND = 100;
export const AUTO_SCROLL_STEP = 12;

export interface DragState {
  activityId: number;
  x: number;
  y: number;
}

interface Gesture {
  activityId: number;
  kind: "mouse" | "touch";
  startX: number;
  startY: number;
  x: number;
  y: number;
  active: boolean;
  timers: ReturnType<typeof setTimeout>[];
}

export interface TileDragOptions {
  /** Called with the pointer's viewport position while dragging; returns nothing. */
  onMove(x: number, y: number): void;
  onDrop(activityId: number, x: number, y: number): void;
  /** Opens the menu after a still touch release; false when the tile has none. */
  openMenu(activityId: number): boolean;
  scrollContainer(): HTMLElement | null;
}

export function useTileDrag(options: TileDragOptions) {
  const opts = useRef(options);
  opts.current = options;
  const gesture = useRef<Gesture | null>(null);
  const endedAt = useRef(false);
  const [drag, setDrag] = useState<DragState | null>(null);
  const [pressRing, setPressRing] = useState<number | null>(null);
  const scrollFrame = useRef<number | null>(null);
  const detach = useRef<(() => void) | null>(null);

  const lockScroll = (on: boolean) => {
    const root = document.documentElement;
    root.style.overflow = on ? "hidden" : "";
    root.style.overscrollBehavior = on ? "none" : "";
    document.body.style.overflow = on ? "hidden" : "";
  };

  const finish = useCallback(() => {
    const g = gesture.current;
    g?.timers.forEach(clearTimeout);
    if (g?.kind === "touch" && g.active) lockScroll(false);
    if (scrollFrame.current !== null) cancelAnimationFrame(scrollFrame.current);
    scrollFrame.current = null;
    gesture.current = null;
    detach.current?.();
    detach.current = null;
    setDrag(null);
    setPressRing(null);
  }, []);

  useEffect(() => finish, [finish]);

  const autoScroll = useCallback(() => {
    const g = gesture.current;
    if (!g || !g.active) return;
    const container = opts.current.scrollContainer();
    const top = container ? container.getBoundingClientRect().top : 0;
    const bottom = container ? container.getBoundingClientRect().bottom : window.innerHeight;
    const step =
      g.y < top + AUTO_SCROLL_BAND ? -AUTO_SCROLL_STEP : g.y > bottom - AUTO_SCROLL_BAND ? AUTO_SCROLL_STEP : 0;
    if (step !== 0) {
      if (container) container.scrollTop += step;
      else window.scrollBy(0, step);
      opts.current.onMove(g.x, g.y);
    }
    scrollFrame.current = requestAnimationFrame(autoScroll);
  }, []);

  const begin = (g: Gesture) => {
    g.active = true;
    setPressRing(null);
    setDrag({ activityId: g.activityId, x: g.x, y: g.y });
    opts.current.onMove(g.x, g.y);
  };

  const mouseDown = useCallback(
    (activityId: number, event: MouseEvent) => {
      if (event.button !== 0 || gesture.current) return;
      const g: Gesture = {
        activityId,
        kind: "mouse",
        startX: event.clientX,
        startY: event.clientY,
        x: event.clientX,
        y: event.clientY,
        active: false,
        timers: [],
      };
      gesture.current = g;
      const move = (e: globalThis.MouseEvent) => {
        g.x = e.clientX;
        g.y = e.clientY;
        if (!g.active && (Math.abs(g.x - g.startX) > MOUSE_DRAG_PX || Math.abs(g.y - g.startY) > MOUSE_DRAG_PX))
          begin(g);
        if (g.active) opts.current.onMove(g.x, g.y);
      };
      const up = () => {
        if (g.active) {
          // The click that follows this release in the same frame is not a tap.
          endedAt.current = true;
          requestAnimationFrame(() => (endedAt.current = false));
          opts.current.onDrop(g.activityId, g.x, g.y);
        }
        finish();
      };
      document.addEventListener("mousemove", move);
      document.addEventListener("mouseup", up);
      detach.current = () => {
        document.removeEventListener("mousemove", move);
        document.removeEventListener("mouseup", up);
      };
    },
    [finish],
  );

  const touchStart = useCallback(
    (activityId: number, event: TouchEvent) => {
      if (event.touches.length !== 1 || gesture.current) return;
      const t = event.touches[0];
      const g: Gesture = {
        activityId,
        kind: "touch",
        startX: t.clientX,
        startY: t.clientY,
        x: t.clientX,
        y: t.clientY,
        active: false,
        timers: [],
      };
      g.timers.push(
        setTimeout(() => setPressRing(activityId), TOUCH_RING_MS),
        setTimeout(() => {
          haptic("medium");
          lockScroll(true);
          begin(g);
          scrollFrame.current = requestAnimationFrame(autoScroll);
        }, TOUCH_DRAG_MS),
      );
      gesture.current = g;
      const move = (e: globalThis.TouchEvent) => {
        const touch = e.touches[0];
        if (!touch) return;
        g.x = touch.clientX;
        g.y = touch.clientY;
        if (g.active) {
          e.preventDefault();
          opts.current.onMove(g.x, g.y);
        } else if (Math.abs(g.x - g.startX) > TOUCH_CANCEL_PX || Math.abs(g.y - g.startY) > TOUCH_CANCEL_PX) {
          // The finger is scrolling the page.
          finish();
        }
      };
      const end = (e: globalThis.TouchEvent) => {
        if (g.active) {
          e.preventDefault();
          const still = Math.abs(g.x - g.startX) <= TOUCH_STILL_PX && Math.abs(g.y - g.startY) <= TOUCH_STILL_PX;
          if (!(still && opts.current.openMenu(g.activityId))) opts.current.onDrop(g.activityId, g.x, g.y);
        }
        finish();
      };
      const cancel = () => finish();
      document.addEventListener("touchmove", move, { passive: false });
      document.addEventListener("touchend", end, { passive: false });
      document.addEventListener("touchcancel", cancel);
      detach.current = () => {
        document.removeEventListener("touchmove", move);
        document.removeEventListener("touchend", end);
        document.removeEventListener("touchcancel", cancel);
      };
    },
    [finish, autoScroll],
  );

  /** True while a drag runs or one ended in this frame: a tap then does nothing. */
  const suppressTap = useCallback(() => endedAt.current || gesture.current?.active === true, []);

  return { drag, pressRing, mouseDown, touchStart, suppressTap };
}
