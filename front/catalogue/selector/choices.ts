// Which activities the selector offers, in which order, and how the highlight moves over them.

import type { Activity } from "@front/core/api/types";

export type SelectorTab = "recent" | "tree" | "az";

export interface ActivityChoice {
  kind: "activity";
  activity: Activity;
  /** Depth in the tree tab; 0 elsewhere. */
  depth: number;
  selectable: boolean;
  sectionLabel?: string;
  divider?: boolean;
}

export type Choice = { kind: "none" } | ActivityChoice;

export interface Suggestions {
  recent: number[];
  aroundNow: number[];
  next: number[];
}

export const LIKELY_LIMIT = 5;
export const LIKELY_LABEL = "Likely next";

const collator = new Intl.Collator(undefined, { sensitivity: "base" });

export function compareNames(a: Activity, b: Activity): number {
  return collator.compare(a.name, b.name);
}

export function normaliseSearch(text: string): string {
  return text.trim().toLowerCase();
}

function matches(activity: Activity, search: string): boolean {
  return search === "" || activity.name.toLowerCase().includes(search);
}

/** Next-activities first, then around-now; the context activity and repeats are skipped. */
export function likelyRanks(
  next: number[],
  aroundNow: number[],
  contextId: number | null | undefined,
): Map<number, number> {
  const ranks = new Map<number, number>();
  for (const id of [...next, ...aroundNow]) {
    if (id === contextId || ranks.has(id)) continue;
    ranks.set(id, ranks.size);
  }
  return ranks;
}

export interface CandidateOptions {
  excludedIds?: ReadonlySet<number>;
  trackableOnly?: boolean;
}

/** C: every activity not excluded. */
export function candidates(activities: Activity[], options: CandidateOptions): Activity[] {
  const excluded = options.excludedIds;
  return excluded && excluded.size > 0 ? activities.filter((a) => !excluded.has(a.id)) : activities;
}

/** E: the candidates that may be picked. */
export function eligible(all: Activity[], trackableOnly: boolean | undefined): Activity[] {
  return trackableOnly ? all.filter((a) => a.trackable !== false) : all;
}

/** Likely next (at most five), then recently used, then the rest by name; each group searched alone. */
export function recentTabChoices(
  eligibleActivities: Activity[],
  suggestions: Suggestions,
  contextId: number | null | undefined,
  searchText: string,
): ActivityChoice[] {
  const search = normaliseSearch(searchText);
  const ranks = likelyRanks(suggestions.next, suggestions.aroundNow, contextId);
  const likely = eligibleActivities
    .filter((a) => ranks.has(a.id))
    .sort((a, b) => ranks.get(a.id)! - ranks.get(b.id)!)
    .slice(0, LIKELY_LIMIT);
  const taken = new Set(likely.map((a) => a.id));
  const recentPosition = new Map<number, number>();
  suggestions.recent.forEach((id, i) => {
    if (!recentPosition.has(id)) recentPosition.set(id, i);
  });
  const recent = eligibleActivities
    .filter((a) => !taken.has(a.id) && recentPosition.has(a.id))
    .sort((a, b) => recentPosition.get(a.id)! - recentPosition.get(b.id)!);
  recent.forEach((a) => taken.add(a.id));
  const rest = eligibleActivities.filter((a) => !taken.has(a.id)).sort(compareNames);

  const groups = [likely, recent, rest].map((group) => group.filter((a) => matches(a, search)));
  const choices: ActivityChoice[] = [];
  groups[0].forEach((activity, i) =>
    choices.push({
      kind: "activity",
      activity,
      depth: 0,
      selectable: true,
      ...(i === 0 ? { sectionLabel: LIKELY_LABEL } : {}),
    }),
  );
  groups[1].forEach((activity, i) =>
    choices.push({ kind: "activity", activity, depth: 0, selectable: true, divider: i === 0 && groups[0].length > 0 }),
  );
  groups[2].forEach((activity, i) =>
    choices.push({ kind: "activity", activity, depth: 0, selectable: true, divider: i === 0 && choices.length > 0 }),
  );
  return choices;
}

/**
 * The candidates as a tree, siblings by name. Unselectable activities are listed (greyed) only to
 * hold a selectable descendant; a search keeps the matching rows alone.
 */
export function treeTabChoices(
  all: Activity[],
  trackableOnly: boolean | undefined,
  searchText: string,
): ActivityChoice[] {
  const search = normaliseSearch(searchText);
  const ids = new Set(all.map((a) => a.id));
  const children = new Map<number | null, Activity[]>();
  for (const a of all) {
    const parent = a.parent_id !== null && ids.has(a.parent_id) ? a.parent_id : null;
    const list = children.get(parent) ?? [];
    list.push(a);
    children.set(parent, list);
  }
  for (const list of children.values()) list.sort(compareNames);

  const walk = (parent: number | null, depth: number, seen: Set<number>): ActivityChoice[] => {
    const out: ActivityChoice[] = [];
    for (const activity of children.get(parent) ?? []) {
      // A broken list with a parent cycle must not loop forever.
      if (seen.has(activity.id)) continue;
      seen.add(activity.id);
      const below = walk(activity.id, depth + 1, seen);
      const selectable = !trackableOnly || activity.trackable !== false;
      if (selectable || below.length > 0) out.push({ kind: "activity", activity, depth, selectable }, ...below);
    }
    return out;
  };
  const listed = walk(null, 0, new Set());
  return search ? listed.filter((c) => matches(c.activity, search)) : listed;
}

export function azTabChoices(eligibleActivities: Activity[], searchText: string): ActivityChoice[] {
  const search = normaliseSearch(searchText);
  return eligibleActivities
    .filter((a) => matches(a, search))
    .sort(compareNames)
    .map((activity) => ({ kind: "activity", activity, depth: 0, selectable: true }));
}

export function isSelectable(choice: Choice): boolean {
  return choice.kind === "none" || choice.selectable;
}

export function firstSelectable(choices: Choice[]): number {
  return choices.findIndex(isSelectable);
}

/** The next selectable choice after `from` in `step` direction, or `from` at the ends. */
export function moveHighlight(choices: Choice[], from: number, step: 1 | -1): number {
  for (let i = from + step; i >= 0 && i < choices.length; i += step) {
    if (isSelectable(choices[i])) return i;
  }
  return from;
}

/** Every activity below `id` in the tree (children, their children, …). */
export function descendantIds(activities: Activity[], id: number): Set<number> {
  const byParent = new Map<number, number[]>();
  for (const a of activities) {
    if (a.parent_id === null) continue;
    const list = byParent.get(a.parent_id) ?? [];
    list.push(a.id);
    byParent.set(a.parent_id, list);
  }
  const found = new Set<number>();
  const stack = [...(byParent.get(id) ?? [])];
  while (stack.length > 0) {
    const next = stack.pop()!;
    if (found.has(next) || next === id) continue;
    found.add(next);
    stack.push(...(byParent.get(next) ?? []));
  }
  return found;
}
