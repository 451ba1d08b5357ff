import { describe, expect, it } from "vitest";
import { paneAfterSwipe, paneAfterWheel, swipeOffset } from "./fullscreenRules";

describe("fullscreen panes", () => {
  it.each([
    { pane: "tracking", dx: -260, expected: "history" },
    { pane: "tracking", dx: -240, expected: "tracking" },
    { pane: "tracking", dx: 400, expected: "tracking" },
    { pane: "history", dx: 260, expected: "tracking" },
    { pane: "history", dx: -600, expected: "history" },
  ] as const)("a $dx px swipe on $pane in a 1000 px window shows $expected", ({ pane, dx, expected }) => {
    expect(paneAfterSwipe(pane, dx, 1000)).toBe(expected);
  });

  it.each([
    { pane: "tracking", sum: 81, expected: "history" },
    { pane: "tracking", sum: 80, expected: "tracking" },
    { pane: "history", sum: -81, expected: "tracking" },
    { pane: "history", sum: 200, expected: "history" },
  ] as const)("wheel sum $sum on $pane shows $expected", ({ pane, sum, expected }) => {
    expect(paneAfterWheel(pane, sum)).toBe(expected);
  });

  it("moves the strip a third of the drag beyond the edge panes", () => {
    expect([swipeOffset(0, 90), swipeOffset(0, -90), swipeOffset(1, -90), swipeOffset(1, 90)]).toEqual([
      30, -90, -30, 90,
    ]);
  });
});
