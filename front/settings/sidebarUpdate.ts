// The sidebar's update state: checked once per page load and shared by the dot and the tooltip.
import { useSyncExternalStore } from "react";
import { dataCache } from "@front/core/cache/DataCache";
import { INITIAL_UPDATE_STATE, runUpdateCheck, type UpdateState } from "./updateCheck";

let state: UpdateState = INITIAL_UPDATE_STATE;
let started = false;
const listeners = new Set<() => void>();

function set(next: UpdateState) {
  state = next;
  for (const listener of listeners) listener();
}

export function startSidebarUpdateCheck(): void {
  if (started) return;
  started = true;
  set({ ...state, checking: true });
  void runUpdateCheck(() => dataCache.read("getDesktopVersion", []), navigator.userAgent, state).then(set);
}

export function useSidebarUpdateState(): UpdateState {
  return useSyncExternalStore(
    (listener) => {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    () => state,
  );
}
