// What the shell found on this desktop, for the settings page: the idle source (null where there
// is none), whether a notification-area host shows the tray icon, and whether keys are grabbed.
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

/** One value that is unknown (undefined) until the shell answers. */
class ShellAnswer<T> {
  private current: T | undefined = undefined;
  private listeners = new Set<() => void>();

  get = (): T | undefined => this.current;

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  set(value: T): void {
    this.current = value;
    this.listeners.forEach((listener) => listener());
  }
}

export const awaySource = new ShellAnswer<DesktopFacilities>();
export const keyGrabs = new ShellAnswer<KeyGrabState>();

export function useAwaySource(): DesktopFacilities | undefined {
  return useSyncExternalStore(awaySource.subscribe, awaySource.get);
}

export function useKeyGrabs(): KeyGrabState | undefined {
  return useSyncExternalStore(keyGrabs.subscribe, keyGrabs.get);
}
