// Remembers the window's scroll position per view and returns to it when the view comes back.
import { useEffect, useRef } from "react";
import { readScrollPositions, writeScrollPosition, type TrackView } from "./trackPreferences";

export function useScrollMemory(view: TrackView, hasActivities: boolean, enabled: boolean) {
  const current = useRef(view);
  current.current = view;

  useEffect(() => {
    if (!enabled) return;
    let frame: number | null = null;
    const onScroll = () => {
      if (frame !== null) return;
      frame = requestAnimationFrame(() => {
        frame = null;
        writeScrollPosition(current.current, window.scrollY);
      });
    };
    window.addEventListener("scroll", onScroll, { passive: true });
    return () => {
      window.removeEventListener("scroll", onScroll);
      if (frame !== null) cancelAnimationFrame(frame);
    };
  }, [enabled]);

  const first = useRef(true);
  useEffect(() => {
    if (first.current) {
      first.current = false;
      return;
    }
    const frame = requestAnimationFrame(() => window.scrollTo(0, readScrollPositions()[view]));
    return () => cancelAnimationFrame(frame);
  }, [view]);

  const restored = useRef(false);
  useEffect(() => {
    if (restored.current || !hasActivities) return;
    restored.current = true;
    const px = readScrollPositions()[current.current];
    if (px > 0) requestAnimationFrame(() => window.scrollTo(0, px));
  }, [hasActivities]);
}
