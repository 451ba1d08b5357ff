import { describe, expect, it } from "vitest";
import type { Activity, Area, StatisticsItem } from "@front/core/api/types";
import { buildActivityTree, flattenTree, ownTimeNote } from "./activityTree";
import { formatCompactDuration } from "@front/core/time/durations";
import { makeActivity } from "@front/core/testing/activityFixture";

function activity(id: number, parent_id: number | null, assignments: [number, number][] = []): Activity {
  return makeActivity(id, {
    parent_id,
    assignments: assignments.map(([area_id, percentage]) => ({ area_id, percentage })),
  });
}

function item(id: number | null, minutes: number, color = "#111111"): StatisticsItem {
  return { id, name: `I${id}`, minutes, percentage: 0, color, gradient_colors: null, icon: null, icon_color: null };
}

const areas: Area[] = [
  { id: 10, name: "Work", color: "#ef4444" },
  { id: 11, name: "Home", color: "#22c55e" },
];

describe("activity tree", () => {
  const activities = [
    activity(1, null, [
      [10, 50],
      [99, 20],
      [11, 30],
    ]),
    activity(2, 1),
    activity(3, 1),
    activity(4, null),
    activity(5, 4),
  ];

  it("rolls children into a parent without own time and marks it (sum)", () => {
    const tree = buildActivityTree({ items: [item(2, 20), item(3, 10)], total_minutes: 30 }, activities, areas);
    const rows = flattenTree(tree);
    expect(rows.map((n) => [n.id, n.depth, n.totalMinutes, n.percentage])).toEqual([
      [1, 0, 30, 100],
      [2, 1, 20, (20 / 30) * 100],
      [3, 1, 10, (10 / 30) * 100],
    ]);
    expect(ownTimeNote(rows[0], formatCompactDuration)).toBe("(sum)");
    expect(ownTimeNote(rows[1], formatCompactDuration)).toBeNull();
    // Not in the report: coloured by its areas in order, skipping the one that no longer exists.
    expect([rows[0].color, rows[0].gradient_colors]).toEqual(["#ef4444", ["#ef4444", "#22c55e"]]);
    expect(rows[1].color).toBe("#111111");
    expect(flattenTree(tree, new Set([1])).map((n) => n.id)).toEqual([1]);
  });

  it("notes a parent's own time and orders roots by total", () => {
    const tree = buildActivityTree(
      { items: [item(1, 10), item(2, 30), item(5, 45)], total_minutes: 85 },
      activities,
      areas,
    );
    expect(tree.map((n) => [n.id, n.totalMinutes, n.minutes])).toEqual([
      [4, 45, 0],
      [1, 40, 10],
    ]);
    expect(ownTimeNote(tree[1], formatCompactDuration)).toBe("(10m own)");
    expect(tree[0].color).toBe("#3b82f6");
  });

  it("keeps time of activities missing from the catalogue and survives a parent cycle", () => {
    const looped = [{ ...activity(7, 8) }, { ...activity(8, 7) }];
    const tree = buildActivityTree(
      { items: [item(42, 5), item(null, 3), item(7, 2)], total_minutes: 10 },
      looped,
      areas,
    );
    expect(tree.map((n) => [n.id, n.totalMinutes])).toEqual([
      [42, 5],
      [7, 2],
    ]);
    expect(buildActivityTree({ items: [], total_minutes: 0 }, activities, areas)).toEqual([]);
  });
});
