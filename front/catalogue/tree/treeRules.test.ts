import { describe, expect, it } from "vitest";
import type { Activity } from "@front/core/api/types";
import { descendantsOf, dropRow, flattenTree, parentIds, projectedDepth } from "./treeRules";
import { makeActivity } from "@front/core/testing/activityFixture";

function activity(id: number, name: string, parent_id: number | null, order: number): Activity {
  return makeActivity(id, { name, parent_id, order });
}

// Work → Projects → Website; Sleep; Sport; and one whose parent is gone. Listed out of order on purpose.
const CATALOGUE = [
  activity(5, "Sport", null, 2),
  activity(3, "Website", 2, 0),
  activity(4, "Sleep", null, 1),
  activity(6, "Orphan", 99, 0),
  activity(2, "Projects", 1, 0),
  activity(1, "Work", null, 0),
];

const rows = (list: { id: number; depth: number }[]) => list.map((r) => `${r.id}@${r.depth}`);

describe("flattenTree", () => {
  it("walks depth first with siblings by order, hiding branches without a parent", () => {
    expect(rows(flattenTree(CATALOGUE))).toEqual(["1@0", "2@1", "3@2", "4@0", "5@0"]);
    const website = flattenTree(CATALOGUE).find((r) => r.id === 3)!;
    expect([website.parentId, website.index]).toEqual([2, 0]);
  });

  it("skips the descendants of collapsed rows only", () => {
    expect(rows(flattenTree(CATALOGUE, new Set([1])))).toEqual(["1@0", "4@0", "5@0"]);
    expect(rows(flattenTree(CATALOGUE, new Set([2])))).toEqual(["1@0", "2@1", "4@0", "5@0"]);
  });

  it("shows each activity once even when stored parents form a cycle", () => {
    const cycle = [activity(1, "A", null, 0), activity(2, "B", 3, 0), activity(3, "C", 2, 0)];
    expect(rows(flattenTree(cycle))).toEqual(["1@0"]);
  });

  it("knows which rows have children and counts the descendants that move along", () => {
    expect([...parentIds(CATALOGUE)].sort()).toEqual([1, 2]);
    expect(descendantsOf(flattenTree(CATALOGUE), 1).map((r) => r.id)).toEqual([2, 3]);
    expect(descendantsOf(flattenTree(CATALOGUE), 4)).toEqual([]);
  });
});

describe("projectedDepth", () => {
  const list = flattenTree(CATALOGUE); // depths 0 1 2 0 0
  it.each([
    { at: 4, start: 0, dx: 0, expected: 0, why: "no movement" },
    { at: 4, start: 0, dx: 19, expected: 0, why: "under half a step" },
    { at: 4, start: 0, dx: 20, expected: 1, why: "half a step rounds up" },
    { at: 4, start: 0, dx: 200, expected: 1, why: "at most one level below the row above" },
    { at: 3, start: 0, dx: 200, expected: 3, why: "below a deep row" },
    { at: 2, start: 2, dx: -200, expected: 0, why: "never above the roots" },
    { at: 0, start: 0, dx: 80, expected: 0, why: "the first row has nothing above" },
  ])("$why", ({ at, start, dx, expected }) => {
    expect(projectedDepth(list, at, start, dx)).toBe(expected);
  });
});

describe("dropRow", () => {
  const flat = flattenTree(CATALOGUE);
  it.each([
    {
      name: "right by 40 px makes a row its upper sibling's last child",
      drop: { activeId: 5, overId: 5, deltaX: 40 },
      order: ["1@0", "2@1", "3@2", "4@0", "5@1"],
      sent: { id: 5, type: "reparented", parentId: 4, index: 0 },
    },
    {
      name: "a row with descendants moves with them, keeping their parents",
      drop: { activeId: 1, overId: 5, deltaX: 0 },
      order: ["4@0", "5@0", "1@0", "2@1", "3@2"],
      sent: { id: 1, type: "moved", parentId: null, index: 2 },
    },
    {
      name: "indenting a row shifts its descendants by the same levels",
      drop: { activeId: 1, overId: 4, deltaX: 40 },
      order: ["4@0", "1@1", "2@2", "3@3", "5@0"],
      sent: { id: 1, type: "reparented", parentId: 4, index: 0 },
    },
    {
      name: "dragging left lifts a row to the roots after its old ancestor",
      drop: { activeId: 3, overId: 3, deltaX: -80 },
      order: ["1@0", "2@1", "3@0", "4@0", "5@0"],
      sent: { id: 3, type: "reparented", parentId: null, index: 1 },
    },
    {
      name: "dropping where it started sends nothing",
      drop: { activeId: 4, overId: 4, deltaX: 10 },
      order: ["1@0", "2@1", "3@2", "4@0", "5@0"],
      sent: null,
    },
    {
      name: "the first row cannot be indented",
      drop: { activeId: 1, overId: 1, deltaX: 120 },
      order: ["1@0", "2@1", "3@2", "4@0", "5@0"],
      sent: null,
    },
  ])("$name", ({ drop, order, sent }) => {
    const result = dropRow({ flat, ...drop });
    expect(rows(flattenTree(result.activities))).toEqual(order);
    expect(result.sent).toEqual(sent);
  });

  it("lists every sibling it renumbered but sends only the dragged one", () => {
    const result = dropRow({ flat, activeId: 1, overId: 5, deltaX: 0 });
    expect(result.changes).toEqual([
      { id: 1, type: "moved", parentId: null, index: 2 },
      { id: 4, type: "moved", parentId: null, index: 0 },
      { id: 5, type: "moved", parentId: null, index: 1 },
    ]);
    const projects = result.activities.find((a) => a.id === 2)!;
    expect([projects.parent_id, projects.order]).toEqual([1, 0]);
  });
});
