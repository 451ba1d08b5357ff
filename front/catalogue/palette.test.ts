import { describe, expect, it } from "vitest";
import { COLOR_PALETTE, DEFAULT_COLOR, paletteColorForId } from "./palette";

describe("colour palette", () => {
  it("holds 30 distinct hex colours starting with the default", () => {
    expect(COLOR_PALETTE).toHaveLength(30);
    expect(new Set(COLOR_PALETTE).size).toBe(30);
    expect(COLOR_PALETTE[0]).toBe(DEFAULT_COLOR);
    for (const colour of COLOR_PALETTE) expect(colour).toMatch(/^#[0-9a-f]{6}$/);
  });

  it.each([
    [0, "#3b82f6"],
    [1, "#0ea5e9"],
    [29, "#a21caf"],
    [30, "#3b82f6"],
    [31, "#0ea5e9"],
    [-1, "#a21caf"],
    [Number.NaN, "#3b82f6"],
  ])("picks the colour for id %s", (id, colour) => {
    expect(paletteColorForId(id)).toBe(colour);
  });
});
