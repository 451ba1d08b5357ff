// The board's copy of the tile positions: loaded once per mount, replaced whenever the shared list
// changes, written first on every local change and saved in the background.
import { useCallback, useEffect, useRef, useState } from "react";
import type { TilePosition } from "@front/core/api/types";
import { dataCache } from "@front/core/cache/DataCache";
import { useDataCache } from "@front/core/cache/useDataCache";
import { errorMessage } from "@front/core/api/errors";
import { LOGICAL_COLUMNS, positionsWithMissing, type Cell } from "./boardLayout";

export function useBoardPositions(trackableIds: readonly number[]) {
  const shared = useDataCache((s) => s.tilePositions);
  const loaded = useDataCache((s) => s.tilePositionsFetchedAt !== null);
  const [positions, setPositions] = useState<TilePosition[]>(shared);
  const latest = useRef(positions);
  latest.current = positions;

  useEffect(() => {
    setPositions(shared);
    // The check for missing cells below runs in the same pass and must see the fetched list, not
    // the empty one from before: on a device without a stored copy it would otherwise replace the
    // user's layout with the list order.
    latest.current = shared;
  }, [shared]);

  useEffect(() => {
    dataCache
      .fetchTilePositions()
      .catch((error: unknown) => console.error("Failed to fetch tile positions:", errorMessage(error)));
  }, []);

  const save = useCallback((next: TilePosition[]) => {
    setPositions(next);
    latest.current = next;
    dataCache
      .saveTilePositions(next)
      .catch((error: unknown) => console.error("Failed to save tile positions:", errorMessage(error)));
  }, []);

  // Press-to-add: the cell stays remembered until the next new activity takes it.
  const pendingAdd = useRef<Cell | null>(null);
  const knownIds = useRef<Set<number> | null>(null);
  const missingChecked = useRef(false);

  useEffect(() => {
    const previous = knownIds.current;
    knownIds.current = new Set(trackableIds);
    if (!previous || !pendingAdd.current) return;
    const added = trackableIds.filter((id) => !previous.has(id));
    if (added.length === 0) return;
    const id = added[added.length - 1];
    const cell = pendingAdd.current;
    pendingAdd.current = null;
    save([...latest.current.filter((p) => p.activityId !== id), { activityId: id, col: cell.col, row: cell.row }]);
  }, [trackableIds, save]);

  // Once per mount, give activities without a stored cell one after the last tile.
  useEffect(() => {
    if (!loaded || missingChecked.current || trackableIds.length === 0 || pendingAdd.current) return;
    missingChecked.current = true;
    const next = positionsWithMissing(trackableIds, latest.current);
    if (next) save(next);
  }, [loaded, trackableIds, save]);

  const rememberAddCell = useCallback((logicalIndex: number) => {
    pendingAdd.current = { col: logicalIndex % LOGICAL_COLUMNS, row: Math.floor(logicalIndex / LOGICAL_COLUMNS) };
  }, []);

  return { positions, loaded, save, rememberAddCell };
}
