// Access to the page's local storage that tolerates a missing or failing store.

export function storageOrNull(): Storage | null {
  try {
    return typeof window !== "undefined" ? window.localStorage : null;
  } catch {
    return null;
  }
}

/** Reads a key; a storage that cannot be read counts as holding nothing. */
export function safeGet(key: string): string | null {
  try {
    return storageOrNull()?.getItem(key) ?? null;
  } catch {
    return null;
  }
}

/** Writes a key, ignoring failures. */
export function safeSet(key: string, value: string): void {
  try {
    storageOrNull()?.setItem(key, value);
  } catch {
    // A full or blocked storage only loses this preference.
  }
}

/** Removes a key, ignoring failures. */
export function safeRemove(key: string): void {
  try {
    storageOrNull()?.removeItem(key);
  } catch {
    // Nothing to do: the key is unreachable either way.
  }
}

/** A tiny listener set shared by the stores. */
export class Listeners {
  private listeners = new Set<() => void>();

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => {
      this.listeners.delete(listener);
    };
  };

  notify(): void {
    for (const listener of [...this.listeners]) listener();
  }
}
