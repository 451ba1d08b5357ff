import { describe, expect, it } from "vitest";
import { clampCalloutX, pointAt, sliceAtPoint } from "./donutGeometry";

describe("donut taps", () => {
  // Shares 50 %, 25 %, 25 %: right half, bottom-left quarter, top-left quarter.
  const values = [60, 30, 30];
  it.each([
    ["right of the centre", 50, 0, 0],
    ["just left of twelve o'clock", -1, -60, 2],
    ["below and left", -40, 40, 1],
    ["on the centre line above", 0, -60, 0],
    ["beyond 120 px", 130, 0, null],
  ])("a tap %s picks %s", (_, dx, dy, index) => {
    expect(sliceAtPoint(dx, dy, values)).toBe(index);
  });

  it("skips empty slices and handles an empty chart", () => {
    expect(sliceAtPoint(10, 0, [0, 5])).toBe(1);
    expect(sliceAtPoint(10, 0, [0, 0])).toBeNull();
  });
});

describe("callout placement", () => {
  it("puts the callout along the slice's middle and keeps it 14 px inside the chart", () => {
    const p = pointAt(150, 150, 112, 90);
    expect([Math.round(p.x), Math.round(p.y)]).toEqual([262, 150]);
    expect(clampCalloutX(262, 120, 300)).toBe(226);
    expect(clampCalloutX(20, 120, 300)).toBe(74);
    expect(clampCalloutX(150, 400, 300)).toBe(150);
  });
});
