// What the shell found on this desktop, for the settings page: the idle source (null where there
// is none) and whether a notification-area host shows the tray icon.
import { useSyncExternalStore } from "react";

export interface DesktopFacilities {
  idleSource: string | null;
  tray: boolean;
}

export interface KeyGrabState {
  /** "x11" where the shell grabs the keys; "none" where the desktop binds the commands. */
  mode: "x11" | "none";
  toggleError?: string;
  showError?: string;
}

class AwaySourceStore {
  private current: DesktopFacilities | undefined = undefined;
  private listeners = new Set<() => void>();

  get = (): DesktopFacilities | undefined => this.current;

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  set(found: DesktopFacilities): void {
    if (found.idleSource === this.current?.idleSource && found.tray === this.current?.tray) return;
    this.current = found;
    this.listeners.forEach((listener) => listener());
  }
}

export const awaySource = new AwaySourceStore();

class KeyGrabStore {
  private current: KeyGrabState | undefined = undefined;
  private listeners = new Set<() => void>();

  get = (): KeyGrabState | undefined => this.current;

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  set(state: KeyGrabState): void {
    this.current = state;
    this.listeners.forEach((listener) => listener());
  }
}

export const keyGrabs = new KeyGrabStore();

export function useKeyGrabs(): KeyGrabState | undefined {
  return useSyncExternalStore(keyGrabs.subscribe, keyGrabs.get);
}

/** undefined until the shell answered. */
export function useAwaySource(): DesktopFacilities | undefined {
  return useSyncExternalStore(awaySource.subscribe, awaySource.get);
}
