// The tile grid's rules: columns from the width, the 12-column logical grid the service stores and
// the narrower grid on screen, collisions, placement of new tiles, and the reordering drop.
import type { TilePosition } from "@front/core/api/types";

export const LOGICAL_COLUMNS = 12;
export const TILE_GAP = 8;
export const MAX_TILE = 115;
const COLUMN_COUNTS = [12, 10, 8, 6, 4];
const FALLBACK_COLUMNS = 3;

export interface Cell {
  col: number;
  row: number;
}

export interface BoardMetrics {
  columns: number;
  tileSize: number;
}

/** Column count and tile size for a board `width` px wide. */
export function boardMetrics(width: number): BoardMetrics {
  const fit = Math.floor((width + TILE_GAP) / (100 + TILE_GAP));
  const columns = COLUMN_COUNTS.find((c) => c <= fit) ?? FALLBACK_COLUMNS;
  const tileSize = Math.max(1, Math.min(MAX_TILE, Math.floor((width - (columns - 1) * TILE_GAP) / columns)));
  return { columns, tileSize };
}

/** Both grids are read row by row, so one linear index names the same cell on each. */
export function cellIndex(cell: Cell, columns: number): number {
  return cell.row * columns + cell.col;
}

export function cellAtIndex(index: number, columns: number): Cell {
  return { col: index % columns, row: Math.floor(index / columns) };
}

export function logicalToVisual(cell: Cell, columns: number): Cell {
  return cellAtIndex(cellIndex(cell, LOGICAL_COLUMNS), columns);
}

export function visualToLogical(cell: Cell, columns: number): Cell {
  return cellAtIndex(cellIndex(cell, columns), LOGICAL_COLUMNS);
}

/** The last stored position of each activity (the service may send duplicates). */
function storedById(positions: readonly TilePosition[]): Map<number, Cell> {
  const byId = new Map<number, Cell>();
  for (const p of positions) byId.set(p.activityId, { col: p.col, row: p.row });
  return byId;
}

function clampLogical(cell: Cell): number {
  const col = Math.min(LOGICAL_COLUMNS - 1, Math.max(0, Math.trunc(cell.col) || 0));
  const row = Math.max(0, Math.trunc(cell.row) || 0);
  return row * LOGICAL_COLUMNS + col;
}

/**
 * The logical index of every activity's tile, in list order: stored cells first (stepping
 * forward past taken ones), then activities without a cell after the last occupied one.
 */
export function resolvePositions(
  activityIds: readonly number[],
  positions: readonly TilePosition[],
): Map<number, number> {
  const stored = storedById(positions);
  const taken = new Set<number>();
  const result = new Map<number, number>();
  for (const id of activityIds) {
    const cell = stored.get(id);
    if (!cell || result.has(id)) continue;
    let index = clampLogical(cell);
    while (taken.has(index)) index++;
    taken.add(index);
    result.set(id, index);
  }
  let next = taken.size === 0 ? 0 : Math.max(...taken) + 1;
  for (const id of activityIds) {
    if (result.has(id)) continue;
    while (taken.has(next)) next++;
    taken.add(next);
    result.set(id, next);
  }
  return result;
}

export function toTilePositions(indexes: ReadonlyMap<number, number>): TilePosition[] {
  return [...indexes].map(([activityId, index]) => ({ activityId, ...cellAtIndex(index, LOGICAL_COLUMNS) }));
}

/**
 * The list to save when some activities have no stored cell: the stored cells of the others
 * unchanged and the missing ones after the last tile; null when nothing is missing.
 */
export function positionsWithMissing(
  activityIds: readonly number[],
  positions: readonly TilePosition[],
): TilePosition[] | null {
  const stored = storedById(positions);
  const missing = activityIds.filter((id) => !stored.has(id));
  if (missing.length === 0) return null;
  const resolved = resolvePositions(activityIds, positions);
  const kept = activityIds.filter((id) => stored.has(id)).map((id) => ({ activityId: id, ...stored.get(id)! }));
  const added = missing.map((id) => ({ activityId: id, ...cellAtIndex(resolved.get(id)!, LOGICAL_COLUMNS) }));
  return [...kept, ...added];
}

/**
 * Drops `activityId` on `target`: the unbroken run of other tiles starting there moves one
 * cell forward, everything else stays. Null when the tile is already there.
 */
export function dropTile(
  indexes: ReadonlyMap<number, number>,
  activityId: number,
  target: number,
): Map<number, number> | null {
  if (indexes.get(activityId) === target) return null;
  const byIndex = new Map<number, number>();
  for (const [id, index] of indexes) if (id !== activityId) byIndex.set(index, id);
  const result = new Map<number, number>();
  for (const [id, index] of indexes) if (id !== activityId) result.set(id, index);
  for (let index = target; byIndex.has(index); index++) result.set(byIndex.get(index)!, index + 1);
  result.set(activityId, target);
  return result;
}

/** The rows the board draws and where the add tile sits, from the tiles' visual indexes. */
export function drawnRows(
  visualIndexes: Iterable<number>,
  columns: number,
  fullscreenHeight: number | null,
  tileSize: number,
): { minRow: number; lastRow: number; addIndex: number } {
  const list = [...visualIndexes];
  const rows = list.map((i) => Math.floor(i / columns));
  const minRow = rows.length ? Math.min(...rows) : 0;
  let lastRow = Math.max(1, ...rows) + 1;
  if (fullscreenHeight !== null) {
    lastRow = Math.max(lastRow, minRow + Math.floor((fullscreenHeight - TILE_GAP) / (tileSize + TILE_GAP)) - 1);
  }
  const addIndex = list.length ? Math.max(...list) + 1 : 0;
  return { minRow, lastRow, addIndex };
}

/** The visual cell under a point given relative to the grid box's top-left corner, or null. */
export function cellUnderPoint(
  x: number,
  y: number,
  boxWidth: number,
  metrics: BoardMetrics,
  minRow: number,
): Cell | null {
  const { columns, tileSize } = metrics;
  const shift = (boxWidth - (columns * tileSize + (columns - 1) * TILE_GAP)) / 2;
  const col = Math.floor((x - shift) / (tileSize + TILE_GAP));
  const row = Math.floor(y / (tileSize + TILE_GAP)) + minRow;
  if (col < 0 || col >= columns || row < 0) return null;
  return { col, row };
}
