import { expect, it } from "vitest";
import { colorName } from "./colorNames";
import { COLOR_PALETTE } from "./palette";

it("names every palette colour once, in words", () => {
  const names = COLOR_PALETTE.map(colorName);
  expect(new Set(names).size).toBe(COLOR_PALETTE.length);
  for (const name of names) expect(name).toMatch(/^[A-Z][a-z]+( [a-z]+)?$/);
  expect(colorName("#3B82F6")).toBe("Blue");
  expect(colorName("#123456")).toBe("#123456");
});
