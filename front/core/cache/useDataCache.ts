// Lets a component read one part of the shared data cache and re-render when it changes.
import { useSyncExternalStore } from "react";
import { dataCache, type DataCacheState } from "./DataCache";

export function useDataCache<T>(select: (state: DataCacheState) => T): T {
  return useSyncExternalStore(dataCache.subscribe, () => select(dataCache.getState()));
}
