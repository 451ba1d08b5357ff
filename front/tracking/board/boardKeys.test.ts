import { describe, expect, it } from "vitest";
import { isMenuKey, nextStop } from "./boardKeys";

// A 4-column board: tiles at 0, 1, 2, 5 and 8, the add tile at 9, empty cells 10 and 11 that add;
// cells 3, 4, 6 and 7 take no focus.
const STOPS = [0, 1, 2, 5, 8, 9, 10, 11];
const ENDS = { first: 0, last: 9 };

describe("nextStop", () => {
  it.each([
    ["ArrowRight", 2, 5],
    ["ArrowRight", 9, 10],
    ["ArrowRight", 11, null],
    ["ArrowLeft", 5, 2],
    ["ArrowLeft", 0, null],
    ["ArrowDown", 1, 5],
    ["ArrowDown", 0, 8],
    ["ArrowDown", 2, 10],
    ["ArrowUp", 9, 5],
    ["ArrowDown", 5, 9],
    ["ArrowDown", 8, null],
    ["ArrowUp", 8, 0],
    ["ArrowUp", 1, null],
    ["Home", 8, 0],
    ["End", 1, 9],
    ["End", 11, 9],
    ["Enter", 1, null],
  ] as const)("%s from %i goes to %s", (key, from, expected) => {
    expect(nextStop(STOPS, from, key, 4, ENDS)).toBe(expected);
  });

  it("goes nowhere on an empty board", () => {
    expect(nextStop([], 0, "Home", 4, null)).toBeNull();
  });
});

it.each([
  [{ key: "ContextMenu", shiftKey: false }, true],
  [{ key: "F10", shiftKey: true }, true],
  [{ key: "F10", shiftKey: false }, false],
])("isMenuKey(%j) is %s", (event, expected) => {
  expect(isMenuKey(event)).toBe(expected);
});
