// The statistics tree: children rolled up into parents, coloured by report item or by area.
import type { Activity, Area, StatisticsItem, StatisticsReport } from "@front/core/api/types";
import { DEFAULT_COLOR } from "@front/catalogue/palette";

export interface ActivityTreeNode {
  id: number;
  name: string;
  icon: string | null;
  icon_color: string | null;
  parent_id: number | null;
  color: string;
  gradient_colors: string[] | null;
  minutes: number;
  totalMinutes: number;
  percentage: number;
  children: ActivityTreeNode[];
  depth: number;
  hasChildren: boolean;
}

/** The colours of an activity's areas in assignment order, without areas that no longer exist. */
export function areaColorsOf(activity: Pick<Activity, "assignments">, areas: readonly Area[]): string[] {
  const byId = new Map(areas.map((a) => [a.id, a]));
  const colors: string[] = [];
  for (const assignment of activity.assignments ?? []) {
    const color = byId.get(assignment.area_id)?.color;
    if (color) colors.push(color);
  }
  return colors;
}

/** Fill of an activity without its own report colour: its first area colour, a gradient for two or more. */
export function colorFromAreas(
  activity: Pick<Activity, "assignments">,
  areas: readonly Area[],
): { color: string; gradient_colors: string[] | null } {
  const colors = areaColorsOf(activity, areas);
  if (colors.length === 0) return { color: DEFAULT_COLOR, gradient_colors: null };
  return { color: colors[0], gradient_colors: colors.length >= 2 ? colors : null };
}

const byTotal = (a: ActivityTreeNode, b: ActivityTreeNode) => b.totalMinutes - a.totalMinutes;

/**
 * Builds the tree of a report grouped by activity. Activities whose parent is gone count as roots,
 * and report items the catalogue cannot place (deleted, or caught in a parent cycle) become root
 * leaves, so the tree never hides tracked time that the flat list shows.
 */
export function buildActivityTree(
  report: Pick<StatisticsReport, "items" | "total_minutes">,
  activities: readonly Activity[],
  areas: readonly Area[],
): ActivityTreeNode[] {
  const items = new Map<number, StatisticsItem>();
  for (const item of report.items) if (item.id !== null && item.id !== undefined) items.set(item.id, item);
  const known = new Set(activities.map((a) => a.id));
  const childrenOf = new Map<number | null, Activity[]>();
  for (const activity of activities) {
    const parent = activity.parent_id !== null && known.has(activity.parent_id) ? activity.parent_id : null;
    const list = childrenOf.get(parent) ?? [];
    list.push(activity);
    childrenOf.set(parent, list);
  }
  const total = report.total_minutes;
  const percentOf = (minutes: number) => (total > 0 ? (minutes / total) * 100 : 0);
  const visited = new Set<number>();

  const build = (activity: Activity, depth: number): ActivityTreeNode | null => {
    if (visited.has(activity.id)) return null;
    visited.add(activity.id);
    const children = (childrenOf.get(activity.id) ?? [])
      .map((child) => build(child, depth + 1))
      .filter((n): n is ActivityTreeNode => n !== null)
      .sort(byTotal);
    const item = items.get(activity.id);
    const minutes = item?.minutes ?? 0;
    const totalMinutes = minutes + children.reduce((sum, c) => sum + c.totalMinutes, 0);
    if (totalMinutes === 0) return null;
    const fill = item ? { color: item.color, gradient_colors: item.gradient_colors } : colorFromAreas(activity, areas);
    return {
      id: activity.id,
      name: activity.name,
      icon: activity.icon,
      icon_color: activity.icon_color,
      parent_id: activity.parent_id,
      color: fill.color || DEFAULT_COLOR,
      gradient_colors: fill.gradient_colors,
      minutes,
      totalMinutes,
      percentage: percentOf(totalMinutes),
      children,
      depth,
      hasChildren: children.length > 0,
    };
  };

  const roots = (childrenOf.get(null) ?? []).map((a) => build(a, 0)).filter((n): n is ActivityTreeNode => n !== null);
  for (const [id, item] of items) {
    if (visited.has(id) || item.minutes <= 0) continue;
    roots.push({
      id,
      name: item.name,
      icon: item.icon,
      icon_color: item.icon_color,
      parent_id: null,
      color: item.color || DEFAULT_COLOR,
      gradient_colors: item.gradient_colors,
      minutes: item.minutes,
      totalMinutes: item.minutes,
      percentage: percentOf(item.minutes),
      children: [],
      depth: 0,
      hasChildren: false,
    });
  }
  return roots.sort(byTotal);
}

/** The tree depth-first for display, leaving out the children of collapsed nodes. */
export function flattenTree(
  nodes: readonly ActivityTreeNode[],
  collapsed: ReadonlySet<number> = new Set(),
): ActivityTreeNode[] {
  const rows: ActivityTreeNode[] = [];
  const walk = (list: readonly ActivityTreeNode[]) => {
    for (const node of list) {
      rows.push(node);
      if (!collapsed.has(node.id)) walk(node.children);
    }
  };
  walk(nodes);
  return rows;
}

/** The note after a parent's total: "(sum)" with no own time, "(10m own)" with some; null for leaves. */
export function ownTimeNote(
  node: Pick<ActivityTreeNode, "minutes" | "totalMinutes">,
  format: (minutes: number) => string,
): string | null {
  if (node.totalMinutes <= node.minutes) return null;
  return node.minutes === 0 ? "(sum)" : `(${format(node.minutes)} own)`;
}
