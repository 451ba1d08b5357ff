// Lets a component read one part of the shared data cache and re-render only when that part
// changes (compared shallowly, so selectors may build small arrays or objects).
import { useCallback, useRef, useSyncExternalStore } from "react";
import { dataCache, type DataCacheState } from "./DataCache";

export function shallowEqual(a: unknown, b: unknown): boolean {
  if (Object.is(a, b)) return true;
  if (typeof a !== "object" || typeof b !== "object" || a === null || b === null) return false;
  if (Array.isArray(a) !== Array.isArray(b)) return false;
  const keysA = Object.keys(a);
  const keysB = Object.keys(b);
  if (keysA.length !== keysB.length) return false;
  return keysA.every(
    (key) => Object.prototype.hasOwnProperty.call(b, key) && Object.is((a as never)[key], (b as never)[key]),
  );
}

export function useDataCache<T>(select: (state: DataCacheState) => T): T {
  const memo = useRef<{ state: DataCacheState; select: (state: DataCacheState) => T; value: T } | null>(null);
  const selectRef = useRef(select);
  selectRef.current = select;
  const getSnapshot = useCallback((): T => {
    const state = dataCache.getState();
    const previous = memo.current;
    const select = selectRef.current;
    // A new selector (say, for another date) is applied even when the cache did not change.
    if (previous && previous.state === state && previous.select === select) return previous.value;
    const next = select(state);
    const value = previous && shallowEqual(previous.value, next) ? previous.value : next;
    memo.current = { state, select, value };
    return value;
  }, []);
  return useSyncExternalStore(dataCache.subscribe, getSnapshot);
}
