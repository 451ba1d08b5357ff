import { describe, expect, it } from "vitest";
import {
  addAssignmentRow,
  angleFromTop,
  applyTypedPercentage,
  donutSegments,
  dragBoundary,
  parsePercentage,
  removeAssignmentRow,
  ringSegments,
  validateAssignments,
  type AssignmentRow,
} from "./assignments";

const rows = (...percentages: number[]): AssignmentRow[] =>
  percentages.map((percentage, i) => ({ area_id: i + 1, percentage }));
const shares = (list: AssignmentRow[]) => list.map((r) => r.percentage);

describe("adding and removing areas", () => {
  it("shares evenly as areas are added, then removed", () => {
    let list: AssignmentRow[] = [];
    const seen: number[][] = [];
    for (let i = 0; i < 3; i++) {
      list = addAssignmentRow(list, [10, 20, 30]);
      seen.push(shares(list));
    }
    expect(seen).toEqual([[100], [50, 50], [34, 33, 33]]);
    expect(list.map((r) => r.area_id)).toEqual([10, 20, 30]);
    expect(addAssignmentRow(list, [10, 20, 30]).at(-1)!.area_id).toBeNull();
    expect(shares(addAssignmentRow(list, [10, 20, 30]))).toEqual([25, 25, 25, 25]);
    expect(shares(removeAssignmentRow(list, 0))).toEqual([50, 50]);
    expect(removeAssignmentRow(rows(100), 0)).toEqual([]);
  });
});

describe("typing a percentage", () => {
  it.each([
    ["the 70 case", rows(34, 33, 33), 0, 70, [70, 15, 15]],
    ["lowering one share", rows(50, 50), 0, 20, [20, 80]],
    ["one row stores as typed", rows(100), 0, 40, [40]],
    ["unchanged", rows(34, 33, 33), 1, 33, [34, 33, 33]],
    ["others at zero share the rest", rows(10, 0, 0, 0), 0, 40, [40, 20, 20, 20]],
    ["others at zero with a remainder", rows(10, 0, 0), 0, 41, [41, 30, 29]],
    ["others floored at 1", rows(50, 49, 1), 0, 100, [100, 1, 1]],
    ["small rounding stays", rows(40, 30, 30), 2, 31, [39, 30, 31]],
    ["rounding corrected on the largest other", rows(25, 25, 25, 25), 0, 50, [50, 16, 17, 17]],
    ["above 100 clamps", rows(60, 40), 1, 250, [1, 100]],
  ])("%s", (_n, list, index, typed, expected) => {
    expect(shares(applyTypedPercentage(list, index, typed))).toEqual(expected);
  });

  it.each([
    ["", 1],
    ["0", 1],
    ["-5", 1],
    ["42", 42],
    ["12.7", 12],
    ["300", 100],
    ["abc", 1],
  ])("reads %j as %d", (text, value) => {
    expect(parsePercentage(text)).toBe(value);
  });
});

describe("validateAssignments", () => {
  it.each([
    ["no rows", [], null],
    ["fine", rows(60, 40), null],
    [
      "missing area",
      [
        { area_id: null, percentage: 50 },
        { area_id: 2, percentage: 50 },
      ],
      "All assignments must have an area selected",
    ],
    [
      "same area twice",
      [
        { area_id: 2, percentage: 50 },
        { area_id: 2, percentage: 50 },
      ],
      "Cannot assign the same area multiple times",
    ],
    ["sum of 99", rows(50, 49), "Total percentage must equal 100% (current: 99%)"],
    [
      "missing area and bad sum: the later check wins",
      [
        { area_id: null, percentage: 50 },
        { area_id: 2, percentage: 40 },
      ],
      "Total percentage must equal 100% (current: 90%)",
    ],
    ["a zero share", rows(100, 0), "Each percentage must be between 1 and 100"],
  ])("%s", (_n, list, message) => {
    expect(validateAssignments(list as AssignmentRow[])).toBe(message);
  });
});

describe("the ring", () => {
  it("lays out shares with 3° gaps from the top, a lone full share as a ring", () => {
    expect(ringSegments([100])).toEqual([{ index: 0, startDeg: -90, endDeg: 270, full: true }]);
    const [a, b] = ringSegments([75, 25]);
    expect(a.startDeg).toBeCloseTo(-88.5);
    expect(a.endDeg - a.startDeg).toBeCloseTo(354 * 0.75);
    expect(b.startDeg - a.endDeg).toBeCloseTo(3);
    expect(b.endDeg).toBeCloseTo(270 - 1.5);
  });

  it("the donut spans each percentage of the gapped circle", () => {
    const [a, b] = donutSegments([50, 50]);
    expect(a.startDeg).toBeCloseTo(-88.5);
    expect(a.endDeg - a.startDeg).toBeCloseTo(177);
    expect(b.startDeg).toBeCloseTo(-88.5 + 180);
    expect(donutSegments([30])[0].full).toBe(true);
  });

  it.each([
    [0, -1, 0],
    [1, 0, 90],
    [0, 1, 180],
    [-1, 0, 270],
  ])("angle of (%d, %d) from the top is %d", (dx, dy, deg) => {
    expect(angleFromTop(dx, dy)).toBeCloseTo(deg);
  });

  it.each([
    // percentages, boundary after segment k, pointer angle, result
    ["moves the line between two halves", [50, 50], 0, 90, [25, 75]],
    ["second boundary measured from its segment's start", [34, 33, 33], 1, 270, [34, 41, 25]],
    ["past the pair's end keeps one each", [34, 33, 33], 0, 300, [66, 1, 33]],
    ["before the segment's start wraps round and is capped", [20, 40, 40], 1, 10, [20, 79, 1]],
    ["rounds to whole shares", [50, 50], 0, 100.1, [28, 72]],
  ])("%s", (_n, percentages, k, theta, expected) => {
    const result = dragBoundary(percentages, k, theta);
    expect(result).toEqual(expected);
    expect(result.reduce((s, p) => s + p, 0)).toBe(100);
  });
});
