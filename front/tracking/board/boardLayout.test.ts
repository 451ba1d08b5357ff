import { describe, expect, it } from "vitest";
import {
  boardMetrics,
  cellUnderPoint,
  drawnRows,
  dropTile,
  logicalToVisual,
  positionsWithMissing,
  resolvePositions,
  visualToLogical,
} from "./boardLayout";

describe("board metrics", () => {
  it.each([
    { width: 600, columns: 4, tileSize: 115 },
    { width: 1300, columns: 12, tileSize: 101 },
    { width: 320, columns: 3, tileSize: 101 },
    { width: 1080, columns: 10, tileSize: 100 },
    { width: 200, columns: 3, tileSize: 61 },
  ])("$width px → $columns columns of $tileSize px", ({ width, columns, tileSize }) => {
    expect(boardMetrics(width)).toEqual({ columns, tileSize });
  });
});

describe("logical and visual cells", () => {
  it.each([
    { logical: { col: 11, row: 0 }, columns: 4, visual: { col: 3, row: 2 } },
    { logical: { col: 2, row: 1 }, columns: 12, visual: { col: 2, row: 1 } },
    { logical: { col: 0, row: 1 }, columns: 3, visual: { col: 0, row: 4 } },
  ])("$logical on $columns columns ↔ $visual", ({ logical, columns, visual }) => {
    expect(logicalToVisual(logical, columns)).toEqual(visual);
    expect(visualToLogical(visual, columns)).toEqual(logical);
  });
});

describe("resolving positions", () => {
  it.each([
    {
      name: "a taken cell steps forward",
      ids: [1, 2],
      stored: [
        [1, 0, 0],
        [2, 0, 0],
      ],
      expected: [
        [1, 0],
        [2, 1],
      ],
    },
    {
      name: "wraps past column 11",
      ids: [1, 2],
      stored: [
        [1, 11, 0],
        [2, 11, 0],
      ],
      expected: [
        [1, 11],
        [2, 12],
      ],
    },
    {
      name: "clamps columns and rows",
      ids: [1, 2],
      stored: [
        [1, 40, -3],
        [2, -1, 1],
      ],
      expected: [
        [1, 11],
        [2, 12],
      ],
    },
    {
      name: "missing ones follow the last tile",
      ids: [1, 2, 3],
      stored: [[2, 5, 1]],
      expected: [
        [2, 17],
        [1, 18],
        [3, 19],
      ],
    },
    {
      name: "nothing stored starts at 0",
      ids: [4, 5],
      stored: [],
      expected: [
        [4, 0],
        [5, 1],
      ],
    },
    {
      name: "the last duplicate wins",
      ids: [1],
      stored: [
        [1, 0, 0],
        [1, 3, 0],
      ],
      expected: [[1, 3]],
    },
  ])("$name", ({ ids, stored, expected }) => {
    const positions = stored.map(([activityId, col, row]) => ({ activityId, col, row }));
    expect([...resolvePositions(ids, positions)]).toEqual(expected);
  });

  it("saves missing positions after the last tile and keeps stored ones as they are", () => {
    const stored = [
      { activityId: 1, col: 40, row: 0 },
      { activityId: 9, col: 0, row: 0 },
    ];
    expect(positionsWithMissing([1, 2], stored)).toEqual([
      { activityId: 1, col: 40, row: 0 },
      { activityId: 2, col: 0, row: 1 },
    ]);
    expect(positionsWithMissing([1], stored)).toBeNull();
  });
});

describe("dropping a tile", () => {
  const board = new Map([
    [10, 0],
    [11, 3],
    [12, 4],
    [13, 6],
    [14, 7],
  ]);

  it("moves the unbroken run at the target forward and leaves tiles after the gap", () => {
    expect(Object.fromEntries(dropTile(board, 10, 3)!)).toEqual({ 10: 3, 11: 4, 12: 5, 13: 6, 14: 7 });
  });

  it("takes an empty cell without moving anyone", () => {
    expect(Object.fromEntries(dropTile(board, 14, 1)!)).toEqual({ 10: 0, 11: 3, 12: 4, 13: 6, 14: 1 });
  });

  it("treats the dragged tile's old cell as a gap", () => {
    expect(Object.fromEntries(dropTile(board, 12, 3)!)).toEqual({ 10: 0, 11: 4, 12: 3, 13: 6, 14: 7 });
  });

  it("does nothing on its own cell", () => {
    expect(dropTile(board, 11, 3)).toBeNull();
  });
});

describe("drawn cells", () => {
  it.each([
    { indexes: [], fullscreen: null, expected: { minRow: 0, lastRow: 2, addIndex: 0 } },
    { indexes: [4, 5], fullscreen: null, expected: { minRow: 1, lastRow: 2, addIndex: 6 } },
    { indexes: [0, 13], fullscreen: null, expected: { minRow: 0, lastRow: 4, addIndex: 14 } },
    { indexes: [0], fullscreen: 800, expected: { minRow: 0, lastRow: 5, addIndex: 1 } },
  ])("tiles at $indexes (fullscreen $fullscreen)", ({ indexes, fullscreen, expected }) => {
    expect(drawnRows(indexes, 4, fullscreen, 115)).toEqual(expected);
  });

  it("finds the cell under a point in a centred grid", () => {
    const metrics = { columns: 4, tileSize: 115 };
    // Grid of 484 px centred in 600 px: 58 px margin on the left.
    expect(cellUnderPoint(58 + 123 + 5, 10, 600, metrics, 2)).toEqual({ col: 1, row: 2 });
    expect(cellUnderPoint(20, 10, 600, metrics, 0)).toBeNull();
    expect(cellUnderPoint(590, 10, 600, metrics, 0)).toBeNull();
  });
});
