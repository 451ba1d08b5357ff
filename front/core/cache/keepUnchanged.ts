// A reloaded list keeps the objects that did not change, so memoised rows and tiles compare equal
// and only what the reload really changed is drawn again.

function equal(a: unknown, b: unknown): boolean {
  if (Object.is(a, b)) return true;
  if (typeof a !== "object" || typeof b !== "object" || a === null || b === null) return false;
  if (Array.isArray(a) !== Array.isArray(b)) return false;
  if (Array.isArray(a)) {
    const other = b as unknown[];
    return a.length === other.length && a.every((item, i) => equal(item, other[i]));
  }
  const left = a as Record<string, unknown>;
  const right = b as Record<string, unknown>;
  const keys = Object.keys(left);
  if (keys.length !== Object.keys(right).length) return false;
  return keys.every((key) => Object.prototype.hasOwnProperty.call(right, key) && equal(left[key], right[key]));
}

function identity(item: unknown, index: number): unknown {
  return item !== null && typeof item === "object" && "id" in item ? (item as { id: unknown }).id : index;
}

/** `next` with every item equal to its previous version (matched by `id`) replaced by that version. */
export function keepUnchanged<T>(previous: readonly T[], next: T[]): T[] {
  const before = new Map<unknown, T>();
  previous.forEach((item, i) => before.set(identity(item, i), item));
  let same = previous.length === next.length;
  const merged = next.map((item, i) => {
    const old = before.get(identity(item, i));
    if (old !== undefined && equal(old, item)) {
      if (previous[i] !== old) same = false;
      return old;
    }
    same = false;
    return item;
  });
  return same ? (previous as T[]) : merged;
}
