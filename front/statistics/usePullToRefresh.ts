// A downward pull from the top of the page on a touch screen reloads the shared data.
import { useEffect, useRef } from "react";

export const PULL_DISTANCE_PX = 80;

/** Whether the element, or anything it sits in, is scrolled away from its top. */
export function scrolledDown(target: EventTarget | null): boolean {
  for (let node = target instanceof Element ? target : null; node; node = node.parentElement) {
    if (node.scrollTop > 0) return true;
  }
  return typeof window !== "undefined" && window.scrollY > 0;
}

export function usePullToRefresh(onRefresh: () => Promise<unknown> | void): void {
  const refresh = useRef(onRefresh);
  refresh.current = onRefresh;

  useEffect(() => {
    let startY: number | null = null;
    let busy = false;
    const onStart = (event: TouchEvent) => {
      startY = event.touches.length === 1 && !scrolledDown(event.target) ? event.touches[0].clientY : null;
    };
    const onEnd = (event: TouchEvent) => {
      const from = startY;
      startY = null;
      if (from === null || busy || event.changedTouches.length === 0) return;
      if (event.changedTouches[0].clientY - from < PULL_DISTANCE_PX) return;
      busy = true;
      Promise.resolve()
        .then(() => refresh.current())
        .catch((error: unknown) => console.error("Failed to refresh:", error))
        .finally(() => {
          busy = false;
        });
    };
    window.addEventListener("touchstart", onStart, { passive: true });
    window.addEventListener("touchend", onEnd, { passive: true });
    return () => {
      window.removeEventListener("touchstart", onStart);
      window.removeEventListener("touchend", onEnd);
    };
  }, []);
}
