import { describe, expect, it } from "vitest";
import { HIDDEN_ICON_NAMES, ICON_CATEGORIES, OFFERED_ICON_NAMES } from "./iconCategories";
import { ICON_GLYPHS } from "./glyphs";

describe("vector icon set", () => {
  it("offers 581 names in 21 categories, seven of them in two", () => {
    expect(ICON_CATEGORIES.map((c) => c.name)).toEqual([
      "Sports",
      "Work",
      "Health",
      "Food",
      "Learning",
      "Social",
      "Travel",
      "Home",
      "Music",
      "Entertainment",
      "Creative",
      "Shopping",
      "Nature",
      "Weather",
      "Technology",
      "Time",
      "Achievement",
      "Symbols",
      "Construction",
      "Files",
      "Outdoor",
    ]);
    expect(ICON_CATEGORIES.reduce((sum, c) => sum + c.icons.length, 0)).toBe(588);
    expect(OFFERED_ICON_NAMES).toHaveLength(581);
    expect(OFFERED_ICON_NAMES).not.toContain("mapmarker");
  });

  it("draws every offered and hidden name, and nothing else", () => {
    const drawable = [...OFFERED_ICON_NAMES, ...HIDDEN_ICON_NAMES];
    expect(drawable.filter((name) => typeof ICON_GLYPHS[name] !== "function")).toEqual([]);
    expect(Object.keys(ICON_GLYPHS).sort()).toEqual([...drawable].sort());
  });

  it("gives each name its own drawing", () => {
    expect(new Set(Object.values(ICON_GLYPHS)).size).toBe(582);
  });
});
