import { useSyncExternalStore } from "react";

/** True while the window is at least `px` wide; follows resizes. */
export function useMinWidth(px: number): boolean {
  const query = `(min-width: ${px}px)`;
  return useSyncExternalStore(
    (notify) => {
      if (typeof window.matchMedia !== "function") return () => {};
      const list = window.matchMedia(query);
      list.addEventListener?.("change", notify);
      return () => list.removeEventListener?.("change", notify);
    },
    () => (typeof window.matchMedia === "function" ? window.matchMedia(query).matches : window.innerWidth >= px),
  );
}
