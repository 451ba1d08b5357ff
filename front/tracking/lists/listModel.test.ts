import { describe, expect, it } from "vitest";
import type { Activity, Area } from "@front/core/api/types";
import {
  alphabeticalGroups,
  areaGroupSeconds,
  areaGroups,
  parseCollapsed,
  stripBackground,
  treeRows,
} from "./listModel";
import { makeActivity } from "@front/core/testing/activityFixture";

function activity(id: number, name: string, extra: Partial<Activity> = {}): Activity {
  return makeActivity(id, { name, todayTrackedTime: { hours: 0, minutes: 0, seconds: 0 }, ...extra });
}
const secs = (seconds: number) => ({ todayTrackedTime: { hours: 0, minutes: 0, seconds } });

describe("tree rows", () => {
  const list = [
    activity(1, "Work", { trackable: false, order: 2, ...secs(5) }),
    activity(2, "Sleep", { order: 1, ...secs(7) }),
    activity(3, "Email", { parent_id: 1, order: 2, ...secs(10) }),
    activity(4, "Code", { parent_id: 1, order: 1, ...secs(20) }),
    activity(5, "Review", { parent_id: 4, order: 1, ...secs(40) }),
    activity(6, "Orphan", { parent_id: 99, order: 3 }),
  ];

  it("walks depth-first by order, rolls seconds up and marks ancestors of the running row", () => {
    const rows = treeRows(list, new Set(), 5).map((r) => [r.activity.name, r.depth, r.baseSeconds, r.holdsRunning]);
    expect(rows).toEqual([
      ["Sleep", 0, 7, false],
      ["Work", 0, 75, true],
      ["Code", 1, 60, true],
      ["Review", 2, 40, true],
      ["Email", 1, 10, false],
      ["Orphan", 0, 0, false],
    ]);
  });

  it("hides the children of collapsed nodes but keeps their seconds", () => {
    const rows = treeRows(list, new Set([1]), null);
    expect(rows.map((r) => r.activity.name)).toEqual(["Sleep", "Work", "Orphan"]);
    expect(rows[1]).toMatchObject({ collapsed: true, hasChildren: true, baseSeconds: 75 });
  });

  it.each([
    { stored: "[1,3]", expected: [1, 3] },
    { stored: "not json", expected: [] },
    { stored: '{"a":1}', expected: [] },
    { stored: null, expected: [] },
  ])("reads collapsed ids from $stored", ({ stored, expected }) => {
    expect([...parseCollapsed(stored)]).toEqual(expected);
  });
});

describe("area groups", () => {
  const areas: Area[] = [
    { id: 1, name: "Health", color: "#22c55e" },
    { id: 2, name: "Work", color: "#3b82f6" },
    { id: 3, name: "Empty", color: "#000000" },
  ];
  const list = [
    activity(1, "Gym", { assignments: [{ area_id: 1, percentage: 100 }], ...secs(100) }),
    activity(2, "Walk to work", {
      assignments: [
        { area_id: 1, percentage: 25 },
        { area_id: 2, percentage: 75 },
      ],
      ...secs(101),
    }),
    activity(3, "Idle", secs(3)),
    activity(4, "Folder", { trackable: false, assignments: [{ area_id: 3, percentage: 100 }] }),
  ];

  it("lists trackable activities per area in order, then the unassigned ones", () => {
    const groups = areaGroups(list, areas);
    expect(groups.map((g) => [g.name, g.items.map((i) => i.activity.id)])).toEqual([
      ["Health", [1, 2]],
      ["Work", [2]],
      ["Unassigned", [3]],
    ]);
  });

  it("totals each activity's rounded share, with the live part of the running one", () => {
    const [health, work, unassigned] = areaGroups(list, areas);
    expect(areaGroupSeconds(health, 2, 10)).toBe(100 + Math.round(25.25) + Math.round(2.5));
    expect(areaGroupSeconds(work, null, 0)).toBe(Math.round(75.75));
    expect(areaGroupSeconds(unassigned, 3, 9)).toBe(12);
  });

  it.each([
    {
      name: "running",
      a: activity(1, "x", { assignments: [{ area_id: 1, percentage: 100 }] }),
      running: true,
      expected: "#ef4444",
    },
    { name: "no areas", a: activity(1, "x"), running: false, expected: "transparent" },
    {
      name: "one area",
      a: activity(1, "x", { assignments: [{ area_id: 2, percentage: 100 }] }),
      running: false,
      expected: "#3b82f6",
    },
    {
      name: "unknown area",
      a: activity(1, "x", { assignments: [{ area_id: 9, percentage: 100 }] }),
      running: false,
      expected: "transparent",
    },
    {
      name: "several areas",
      a: activity(1, "x", {
        assignments: [
          { area_id: 1, percentage: 40 },
          { area_id: 9, percentage: 60 },
        ],
      }),
      running: false,
      expected: "linear-gradient(to bottom, #22c55e 0%, #22c55e 40%, #6b7280 40%, #6b7280 100%)",
    },
  ])("strip: $name", ({ a, running, expected }) => {
    expect(stripBackground(a, areas, true, running)).toBe(expected);
  });
});

it("groups trackable activities by their upper-cased first letter", () => {
  const groups = alphabeticalGroups([
    activity(1, "banana"),
    activity(2, "Apple"),
    activity(3, ""),
    activity(4, "avocado"),
    activity(5, "Zed", { trackable: false }),
  ]);
  expect(groups.map((g) => [g.letter, g.activities.map((a) => a.name)])).toEqual([
    ["#", [""]],
    ["A", ["Apple", "avocado"]],
    ["B", ["banana"]],
  ]);
});
