import { describe, expect, it } from "vitest";
import { effectiveView, readPeriod, readScrollPositions, readView, writeScrollPosition } from "./trackPreferences";

describe("tracking page preferences", () => {
  it.each([
    { stored: "tree", view: "tree", period: "day" },
    { stored: "cards", view: "tiles", period: "day" },
    { stored: null, view: "tiles", period: "day" },
    { stored: "year", view: "tiles", period: "year" },
  ])("reads $stored as view $view and period $period", ({ stored, view, period }) => {
    expect(readView(stored)).toBe(view);
    expect(readPeriod(stored)).toBe(period);
  });

  it("opens a stored By Area view on the tiles when life areas are off", () => {
    expect(effectiveView("areas", false)).toBe("tiles");
    expect(effectiveView("areas", true)).toBe("areas");
  });

  it("keeps one scroll position per view and ignores bad values", () => {
    expect(readScrollPositions('{"tree":120,"areas":-4,"tiles":"x"}')).toEqual({
      tiles: 0,
      tree: 120,
      areas: 0,
      alphabetical: 0,
    });
    expect(readScrollPositions("{oops")).toEqual({ tiles: 0, tree: 0, areas: 0, alphabetical: 0 });
    writeScrollPosition("tree", 80.4);
    writeScrollPosition("tiles", 12);
    expect(readScrollPositions()).toMatchObject({ tree: 80, tiles: 12 });
  });
});
