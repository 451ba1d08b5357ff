// Rows of the three list views: the activity tree with roll-up, groups by life area with their
// totals, and the alphabetical index.
import type { Activity, Area } from "@front/core/api/types";
import { trackedSeconds } from "../displaySeconds";

export const TREE_COLLAPSED_KEY = "activities-tree-collapsed-nodes";

export interface TreeRow {
  activity: Activity;
  depth: number;
  hasChildren: boolean;
  collapsed: boolean;
  /** Own base seconds plus those of every descendant. */
  baseSeconds: number;
  /** The row itself or one of its descendants is the running activity. */
  holdsRunning: boolean;
}

/** Depth-first rows of every activity; children of collapsed nodes are left out. */
export function treeRows(
  activities: readonly Activity[],
  collapsed: ReadonlySet<number>,
  runningId: number | null,
): TreeRow[] {
  const ids = new Set(activities.map((a) => a.id));
  const children = new Map<number | null, Activity[]>();
  for (const activity of activities) {
    // An activity whose parent is unknown is shown at the top rather than lost.
    const parent = activity.parent_id !== null && ids.has(activity.parent_id) ? activity.parent_id : null;
    const list = children.get(parent) ?? [];
    list.push(activity);
    children.set(parent, list);
  }
  for (const list of children.values()) list.sort((a, b) => a.order - b.order);

  const totals = new Map<number, { seconds: number; running: boolean }>();
  const visiting = new Set<number>();
  const total = (activity: Activity): { seconds: number; running: boolean } => {
    const known = totals.get(activity.id);
    if (known) return known;
    visiting.add(activity.id);
    let seconds = trackedSeconds(activity.todayTrackedTime);
    let running = activity.id === runningId;
    for (const child of children.get(activity.id) ?? []) {
      if (visiting.has(child.id)) continue;
      const sub = total(child);
      seconds += sub.seconds;
      running ||= sub.running;
    }
    visiting.delete(activity.id);
    const result = { seconds, running };
    totals.set(activity.id, result);
    return result;
  };

  const rows: TreeRow[] = [];
  const seen = new Set<number>();
  const walk = (parent: number | null, depth: number) => {
    for (const activity of children.get(parent) ?? []) {
      if (seen.has(activity.id)) continue;
      seen.add(activity.id);
      const kids = children.get(activity.id) ?? [];
      const isCollapsed = collapsed.has(activity.id);
      const t = total(activity);
      rows.push({
        activity,
        depth,
        hasChildren: kids.length > 0,
        collapsed: isCollapsed,
        baseSeconds: t.seconds,
        holdsRunning: t.running,
      });
      if (!isCollapsed) walk(activity.id, depth + 1);
    }
  };
  walk(null, 0);
  return rows;
}

export function parseCollapsed(stored: string | null): Set<number> {
  try {
    const value: unknown = stored ? JSON.parse(stored) : [];
    return new Set(Array.isArray(value) ? value.filter((v): v is number => typeof v === "number") : []);
  } catch {
    return new Set();
  }
}

export interface AreaGroupItem {
  activity: Activity;
  percentage: number;
}

export interface AreaGroup {
  key: string;
  name: string;
  color: string;
  items: AreaGroupItem[];
}

export const UNASSIGNED_COLOR = "#6b7280";

/** Trackable activities under each area in the areas' order, then "Unassigned". */
export function areaGroups(activities: readonly Activity[], areas: readonly Area[]): AreaGroup[] {
  const trackable = activities.filter((a) => a.trackable);
  const groups: AreaGroup[] = [];
  for (const area of areas) {
    const items: AreaGroupItem[] = [];
    for (const activity of trackable) {
      for (const assignment of activity.assignments ?? []) {
        if (assignment.area_id === area.id) items.push({ activity, percentage: assignment.percentage });
      }
    }
    if (items.length)
      groups.push({ key: `area-${area.id}`, name: area.name, color: area.color ?? UNASSIGNED_COLOR, items });
  }
  const unassigned = trackable.filter((a) => !a.assignments?.length).map((activity) => ({ activity, percentage: 100 }));
  if (unassigned.length)
    groups.push({ key: "unassigned", name: "Unassigned", color: UNASSIGNED_COLOR, items: unassigned });
  return groups;
}

/** A group's seconds: each activity's share of its base, and of the live part while it runs. */
export function areaGroupSeconds(group: AreaGroup, runningId: number | null, liveSeconds: number): number {
  let sum = 0;
  for (const { activity, percentage } of group.items) {
    sum += Math.round((trackedSeconds(activity.todayTrackedTime) * percentage) / 100);
    if (activity.id === runningId) sum += Math.round((liveSeconds * percentage) / 100);
  }
  return sum;
}

export interface LetterGroup {
  letter: string;
  activities: Activity[];
}

export function alphabeticalGroups(activities: readonly Activity[]): LetterGroup[] {
  const sorted = activities.filter((a) => a.trackable).sort((a, b) => a.name.localeCompare(b.name));
  const groups = new Map<string, LetterGroup>();
  for (const activity of sorted) {
    const letter = activity.name ? [...activity.name][0].toUpperCase() : "#";
    const group = groups.get(letter) ?? { letter, activities: [] };
    group.activities.push(activity);
    groups.set(letter, group);
  }
  return [...groups.values()];
}

export const RUNNING_RED = "#ef4444";

/** The 3 px strip at a row's left edge: red while running, else the activity's areas. */
export function stripBackground(
  activity: Activity,
  areas: readonly Area[],
  useAreas: boolean,
  running: boolean,
): string {
  if (running) return RUNNING_RED;
  if (!useAreas) return "transparent";
  const assignments = activity.assignments ?? [];
  if (assignments.length === 0) return "transparent";
  const colorOf = (id: number) => areas.find((a) => a.id === id)?.color ?? null;
  if (assignments.length === 1) return colorOf(assignments[0].area_id) ?? "transparent";
  const stops: string[] = [];
  let start = 0;
  for (const { area_id, percentage } of assignments) {
    const end = start + percentage;
    const color = colorOf(area_id) ?? UNASSIGNED_COLOR;
    stops.push(`${color} ${start}%`, `${color} ${end}%`);
    start = end;
  }
  return `linear-gradient(to bottom, ${stops.join(", ")})`;
}
