// The activity tree as the editor sees it: a flat, depth-first list of rows, and what a drop
// of one row (with its descendants) does to parents and sibling order.
import type { Activity } from "@front/core/api/types";

/** Pixels of horizontal pointer movement per tree level, and of indentation per level. */
export const INDENT_PX = 40;

/** One row of the flattened tree. */
export type TreeItem = Activity & { parentId: number | null; depth: number; index: number };

export interface TreeChange {
  id: number;
  type: "reparented" | "moved";
  parentId: number | null;
  index: number;
}

function childrenByParent(activities: Activity[]): Map<number | null, Activity[]> {
  const ids = new Set(activities.map((a) => a.id));
  const map = new Map<number | null, Activity[]>();
  for (const activity of activities) {
    // A parent missing from the list hides the whole branch, so it is kept under its own key.
    const parent = activity.parent_id;
    const key = parent === null || parent === undefined ? null : parent;
    if (key !== null && !ids.has(key)) continue;
    const list = map.get(key);
    if (list) list.push(activity);
    else map.set(key, [activity]);
  }
  for (const list of map.values()) list.sort((a, b) => a.order - b.order);
  return map;
}

/** Depth-first, parents before children, siblings by `order`; collapsed rows hide their descendants. */
export function flattenTree(activities: Activity[], collapsed: ReadonlySet<number> = new Set()): TreeItem[] {
  const children = childrenByParent(activities);
  const out: TreeItem[] = [];
  const seen = new Set<number>();
  const walk = (parentId: number | null, depth: number) => {
    (children.get(parentId) ?? []).forEach((activity, index) => {
      // A cycle in stored data must not hang the page; each activity is shown once.
      if (seen.has(activity.id)) return;
      seen.add(activity.id);
      out.push({ ...activity, parentId, depth, index });
      if (!collapsed.has(activity.id)) walk(activity.id, depth + 1);
    });
  };
  walk(null, 0);
  return out;
}

/** Ids of the activities that have at least one child in the list. */
export function parentIds(activities: Activity[]): Set<number> {
  const ids = new Set(activities.map((a) => a.id));
  const out = new Set<number>();
  for (const a of activities) if (a.parent_id !== null && ids.has(a.parent_id)) out.add(a.parent_id);
  return out;
}

/** The rows right after `id` with a greater depth: its descendants in a full flat list. */
export function descendantsOf(flat: TreeItem[], id: number): TreeItem[] {
  const at = flat.findIndex((item) => item.id === id);
  if (at < 0) return [];
  const out: TreeItem[] = [];
  for (let i = at + 1; i < flat.length && flat[i].depth > flat[at].depth; i++) out.push(flat[i]);
  return out;
}

/** The list the drag works on: the full flat list without the dragged row's descendants. */
export function withoutDescendants(flat: TreeItem[], id: number): TreeItem[] {
  const hidden = new Set(descendantsOf(flat, id).map((item) => item.id));
  return flat.filter((item) => !hidden.has(item.id));
}

/** Moves one element of a list to another position, as a drag over another row does. */
export function moveItem<T>(list: T[], from: number, to: number): T[] {
  const out = [...list];
  const [item] = out.splice(from, 1);
  out.splice(to, 0, item);
  return out;
}

/**
 * The depth the dragged row would take at `at` in `list` (the list with the row already moved
 * there): its depth at drag start plus one level per 40 px of horizontal movement, no shallower
 * than a root and no deeper than one level below the row above.
 */
export function projectedDepth(list: TreeItem[], at: number, startDepth: number, deltaX: number): number {
  const wanted = startDepth + Math.round(deltaX / INDENT_PX);
  const max = at > 0 ? list[at - 1].depth + 1 : 0;
  return Math.min(Math.max(wanted, 0), max);
}

/** Gives each row the nearest row above it one level up as parent, and numbers siblings in list order. */
export function assignParents(
  rows: { id: number; depth: number }[],
): { id: number; depth: number; parentId: number | null; index: number }[] {
  const counters = new Map<number | null, number>();
  return rows.map((row, i) => {
    let parentId: number | null = null;
    if (row.depth > 0) {
      for (let j = i - 1; j >= 0; j--) {
        if (rows[j].depth === row.depth - 1) {
          parentId = rows[j].id;
          break;
        }
      }
    }
    const index = counters.get(parentId) ?? 0;
    counters.set(parentId, index + 1);
    return { id: row.id, depth: row.depth, parentId, index };
  });
}

export interface DropInput {
  /** The full flat list at drag start (collapse ignored). */
  flat: TreeItem[];
  activeId: number;
  overId: number;
  deltaX: number;
}

export interface DropResult {
  /** The catalogue as the drop leaves it: parents and orders rewritten. */
  activities: Activity[];
  /** Every activity whose parent or order changed. */
  changes: TreeChange[];
  /** The one change the service is told about: the dragged activity's, if it changed. */
  sent: TreeChange | null;
}

/** Applies a drop of `activeId` over `overId` with the given horizontal movement. */
export function dropRow({ flat, activeId, overId, deltaX }: DropInput): DropResult {
  const start = flat.find((item) => item.id === activeId);
  const unchanged: DropResult = { activities: flat.map(toActivity), changes: [], sent: null };
  if (!start) return unchanged;
  const hidden = descendantsOf(flat, activeId);
  const list = withoutDescendants(flat, activeId);
  const from = list.findIndex((item) => item.id === activeId);
  const over = list.findIndex((item) => item.id === overId);
  const to = over < 0 ? from : over;
  const moved = moveItem(list, from, to);
  const depth = projectedDepth(moved, to, start.depth, deltaX);
  const shift = depth - start.depth;

  const rows = [
    ...moved.slice(0, to).map((item) => ({ id: item.id, depth: item.depth })),
    { id: activeId, depth },
    ...hidden.map((item) => ({ id: item.id, depth: item.depth + shift })),
    ...moved.slice(to + 1).map((item) => ({ id: item.id, depth: item.depth })),
  ];
  const placed = new Map(assignParents(rows).map((row) => [row.id, row]));

  const changes: TreeChange[] = [];
  const activities = flat.map((item) => {
    const row = placed.get(item.id)!;
    if (row.parentId !== item.parent_id || row.index !== item.order) {
      changes.push({
        id: item.id,
        type: row.parentId !== item.parent_id ? "reparented" : "moved",
        parentId: row.parentId,
        index: row.index,
      });
    }
    return { ...toActivity(item), parent_id: row.parentId, order: row.index };
  });
  return { activities, changes, sent: changes.find((c) => c.id === activeId) ?? null };
}

function toActivity(item: TreeItem): Activity {
  const { parentId: _parentId, depth: _depth, index: _index, ...activity } = item;
  return activity;
}
