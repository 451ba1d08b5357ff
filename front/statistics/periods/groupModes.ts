// The history lists' grouping modes, kept on the device per view.
import { safeGet, safeSet } from "@front/core/stores/storage";

export const GROUP_MODE_LABELS = { none: "None", day: "Day", week: "Week", month: "Month", year: "Year" } as const;
export type GroupMode = keyof typeof GROUP_MODE_LABELS;

export const GROUP_MODE_SETTINGS = {
  "weekly-group-mode": { values: ["none", "day", "week"], fallback: "none" },
  "monthly-group-mode": { values: ["none", "day", "week", "month"], fallback: "none" },
  "yearly-group-mode": { values: ["week", "month", "year"], fallback: "month" },
} as const satisfies Record<string, { values: readonly GroupMode[]; fallback: GroupMode }>;

export type GroupModeKey = keyof typeof GROUP_MODE_SETTINGS;
export type GroupModeOf<K extends GroupModeKey> = (typeof GROUP_MODE_SETTINGS)[K]["values"][number];

/** The stored mode, or the view's default when it is absent or not one of its values. */
export function readGroupMode<K extends GroupModeKey>(key: K): GroupModeOf<K> {
  const setting = GROUP_MODE_SETTINGS[key];
  const stored = safeGet(key);
  return ((setting.values as readonly string[]).includes(stored ?? "") ? stored : setting.fallback) as GroupModeOf<K>;
}

export function writeGroupMode<K extends GroupModeKey>(key: K, mode: GroupModeOf<K>): void {
  safeSet(key, mode);
}
