// Loads the vector glyph table on first use, so its thousands of paths stay out of every chunk
// that only needs to know an icon's name.
import { useEffect, useSyncExternalStore } from "react";
import type { IconType } from "react-icons";

export type GlyphTable = Readonly<Record<string, IconType>>;

let table: GlyphTable | null = null;
let pending: Promise<GlyphTable> | null = null;
const listeners = new Set<() => void>();

/** Starts (once) and awaits the glyph chunk. A failed load may be retried by the next caller. */
export function loadGlyphs(): Promise<GlyphTable> {
  pending ??= import("./glyphs").then(
    (module) => {
      table = module.ICON_GLYPHS;
      for (const listener of listeners) listener();
      return table;
    },
    (error: unknown) => {
      pending = null;
      throw error;
    },
  );
  return pending;
}

function subscribe(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

/** The glyph table once loaded, else null; asks for it when `wanted`. */
export function useGlyphTable(wanted = true): GlyphTable | null {
  const current = useSyncExternalStore(subscribe, () => table);
  useEffect(() => {
    if (wanted && !table) loadGlyphs().catch((error: unknown) => console.error("Failed to load icons:", error));
  }, [wanted]);
  return current;
}
