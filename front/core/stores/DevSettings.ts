// Developer mode and the service endpoint override, kept in local storage.
import { useSyncExternalStore } from "react";
import { Listeners, safeGet, safeRemove, safeSet } from "./storage";

export const DEV_MODE_KEY = "qz_dev_mode";
export const DEV_API_URL_KEY = "qz_dev_api_url";

export class DevSettings {
  private listeners = new Listeners();
  subscribe = this.listeners.subscribe;

  isDevMode = (): boolean => safeGet(DEV_MODE_KEY) === "true";

  setDevMode(on: boolean): void {
    if (on) {
      safeSet(DEV_MODE_KEY, "true");
    } else {
      safeRemove(DEV_MODE_KEY);
      safeRemove(DEV_API_URL_KEY);
    }
    this.listeners.notify();
  }

  /** The override the client uses: only while developer mode is on and the value is not blank. */
  getEffectiveOverride(): string | null {
    if (!this.isDevMode()) return null;
    const value = (safeGet(DEV_API_URL_KEY) ?? "").trim();
    return value ? value : null;
  }

  getStoredOverride = (): string => safeGet(DEV_API_URL_KEY) ?? "";

  setOverride(value: string): void {
    const trimmed = value.trim();
    if (trimmed) safeSet(DEV_API_URL_KEY, trimmed);
    else safeRemove(DEV_API_URL_KEY);
    this.listeners.notify();
  }
}

export const devSettings = new DevSettings();

export function useIsDevMode(): boolean {
  return useSyncExternalStore(devSettings.subscribe, devSettings.isDevMode);
}

export function useStoredOverride(): string {
  return useSyncExternalStore(devSettings.subscribe, devSettings.getStoredOverride);
}
