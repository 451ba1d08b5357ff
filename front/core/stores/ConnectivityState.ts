// Whether the service is usable right now: not forced offline, device online, service reachable.
import { useSyncExternalStore } from "react";
import { Listeners, safeGet, safeRemove, safeSet } from "./storage";

export const FORCE_OFFLINE_KEY = "qz_dev_force_offline";

export class ConnectivityState {
  private listeners = new Listeners();
  private browserOnline: boolean;
  private serviceReachable = true;
  private forcedOffline: boolean;

  constructor(target: Window | null = typeof window !== "undefined" ? window : null) {
    this.browserOnline = typeof navigator !== "undefined" ? navigator.onLine !== false : true;
    this.forcedOffline = safeGet(FORCE_OFFLINE_KEY) === "true";
    target?.addEventListener("online", () => {
      this.browserOnline = true;
      this.serviceReachable = true;
      this.listeners.notify();
    });
    target?.addEventListener("offline", () => {
      this.browserOnline = false;
      this.listeners.notify();
    });
  }

  subscribe = this.listeners.subscribe;

  isOnline = (): boolean => !this.forcedOffline && this.browserOnline && this.serviceReachable;

  isForcedOffline = (): boolean => this.forcedOffline;

  /** What the device itself reports, independent of the service. */
  isBrowserOnline = (): boolean => this.browserOnline;

  setForcedOffline(on: boolean): void {
    if (on === this.forcedOffline) return;
    this.forcedOffline = on;
    if (on) safeSet(FORCE_OFFLINE_KEY, "true");
    else safeRemove(FORCE_OFFLINE_KEY);
    this.listeners.notify();
  }

  reportServiceReachable(reachable: boolean): void {
    if (reachable === this.serviceReachable) return;
    this.serviceReachable = reachable;
    this.listeners.notify();
  }
}

export const connectivityState = new ConnectivityState();

export function useIsOnline(): boolean {
  return useSyncExternalStore(connectivityState.subscribe, connectivityState.isOnline);
}

export function useIsForcedOffline(): boolean {
  return useSyncExternalStore(connectivityState.subscribe, connectivityState.isForcedOffline);
}
