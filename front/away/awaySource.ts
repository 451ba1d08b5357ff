// The idle source the shell found, for the settings page; null where the desktop offers none.
import { useSyncExternalStore } from "react";

class AwaySourceStore {
  private current: string | null | undefined = undefined;
  private listeners = new Set<() => void>();

  get = (): string | null | undefined => this.current;

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  set(source: string | null): void {
    if (source === this.current) return;
    this.current = source;
    this.listeners.forEach((listener) => listener());
  }
}

export const awaySource = new AwaySourceStore();

/** undefined until the shell answered. */
export function useAwaySource(): string | null | undefined {
  return useSyncExternalStore(awaySource.subscribe, awaySource.get);
}
