import type { Activity } from "../api/types";

/** A trackable top-level activity named "A<id>" with no icon, goal or areas, unless `extra` says otherwise. */
export function makeActivity(id: number, extra: Partial<Activity> = {}): Activity {
  return {
    id,
    name: `A${id}`,
    icon: null,
    icon_color: null,
    parent_id: null,
    order: id,
    trackable: true,
    assignments: [],
    goal: null,
    ...extra,
  };
}
