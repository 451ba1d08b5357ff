// The two page facilities the client uses that Node lacks: a window to send the session-expiry
// event on, and the local storage the token and developer stores keep their keys in.
class MemoryStorage implements Storage {
  private items = new Map<string, string>();
  get length(): number {
    return this.items.size;
  }
  clear(): void {
    this.items.clear();
  }
  getItem(key: string): string | null {
    return this.items.get(key) ?? null;
  }
  key(index: number): string | null {
    return [...this.items.keys()][index] ?? null;
  }
  removeItem(key: string): void {
    this.items.delete(key);
  }
  setItem(key: string, value: string): void {
    this.items.set(key, String(value));
  }
}

if (typeof window === "undefined") {
  const page = Object.assign(new EventTarget(), { localStorage: new MemoryStorage() });
  (globalThis as { window?: unknown }).window = page;
}
