import { useSyncExternalStore } from "react";

interface WidthQuery {
  source: unknown;
  subscribe(notify: () => void): () => void;
  matches(): boolean;
}

// One query object per width: a fresh subscribe function on every render would make React
// unsubscribe and re-run matchMedia on each commit of every page that asks.
const queries = new Map<number, WidthQuery>();

function widthQuery(px: number): WidthQuery {
  let query = queries.get(px);
  // A replaced matchMedia (tests stub it per case) gets a fresh query object.
  if (query && query.source === window.matchMedia) return query;
  const list = typeof window.matchMedia === "function" ? window.matchMedia(`(min-width: ${px}px)`) : null;
  query = {
    source: window.matchMedia,
    subscribe(notify) {
      if (!list) return () => {};
      list.addEventListener?.("change", notify);
      return () => list.removeEventListener?.("change", notify);
    },
    matches: () => (list ? list.matches : window.innerWidth >= px),
  };
  queries.set(px, query);
  return query;
}

/** True while the window is at least `px` wide; follows resizes. */
export function useMinWidth(px: number): boolean {
  const query = widthQuery(px);
  return useSyncExternalStore(query.subscribe, query.matches);
}
