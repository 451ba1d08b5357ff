// The fixed colours shared by activity icons and life areas. Stored colours are plain hex texts,
// so this order must not change: ids pick their colour by position.

export const COLOR_PALETTE: readonly string[] = Object.freeze([
  "#3b82f6",
  "#0ea5e9",
  "#06b6d4",
  "#6366f1",
  "#1e40af",
  "#0284c7",
  "#ef4444",
  "#f87171",
  "#dc2626",
  "#ec4899",
  "#f43f5e",
  "#db2777",
  "#10b981",
  "#22c55e",
  "#059669",
  "#84cc16",
  "#65a30d",
  "#14b8a6",
  "#f59e0b",
  "#f97316",
  "#fb923c",
  "#eab308",
  "#fbbf24",
  "#ea580c",
  "#8b5cf6",
  "#a855f7",
  "#7c3aed",
  "#9333ea",
  "#c026d3",
  "#a21caf",
]);

/** The colour of a new vector icon and of a new life area. */
export const DEFAULT_COLOR = "#3b82f6";

/** The palette colour an id stands for; negative ids (the provisional entry) wrap the same way. */
export function paletteColorForId(id: number): string {
  const n = COLOR_PALETTE.length;
  const index = ((Math.trunc(id) % n) + n) % n;
  return COLOR_PALETTE[Number.isFinite(index) ? index : 0];
}
