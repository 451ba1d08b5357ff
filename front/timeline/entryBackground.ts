// An entry block's background: its activity's area colours, much lighter in the light theme and
// laid over the dark surface in the dark theme.
import type { Activity, Area } from "@front/core/api/types";
import { paletteColorForId } from "@front/catalogue/palette";

export type Theme = "light" | "dark";

function channels(hex: string): [number, number, number] | null {
  const match = /^#?([0-9a-f]{6}|[0-9a-f]{3})$/i.exec(hex.trim());
  if (!match) return null;
  const h = match[1].length === 3 ? [...match[1]].map((c) => c + c).join("") : match[1];
  return [0, 2, 4].map((i) => parseInt(h.slice(i, i + 2), 16)) as [number, number, number];
}

const toHex = (values: number[]) => `#${values.map((v) => v.toString(16).padStart(2, "0")).join("")}`;

export function lighten(hex: string, theme: Theme): string {
  const rgb = channels(hex) ?? channels(paletteColorForId(0))!;
  if (theme === "light") return toHex(rgb.map((c) => Math.round(c + (255 - c) * 0.875)));
  return toHex([Math.round(0.2 * rgb[0] + 20.8), Math.round(0.2 * rgb[1] + 20.8), Math.round(0.2 * rgb[2] + 36.8)]);
}

/** The colours an activity's block is drawn from, before lightening. */
export function activityColours(activity: Activity, areas: readonly Area[]): string[] {
  const byId = new Map(areas.map((a) => [a.id, a]));
  const colours = (activity.assignments ?? [])
    .map((assignment) => byId.get(assignment.area_id))
    .filter((area): area is Area => area !== undefined)
    .map((area) => area.color || paletteColorForId(area.id));
  return colours.length > 0 ? colours : [paletteColorForId(activity.id)];
}

/** A CSS background for an entry of the activity with this id. */
export function entryBackground(
  activityId: number,
  activities: readonly Activity[],
  areas: readonly Area[],
  theme: Theme,
): string {
  const activity = activities.find((a) => a.id === activityId);
  if (!activity) return theme === "light" ? "#ffffff" : "#1e1e36";
  const colours = activityColours(activity, areas).map((c) => lighten(c, theme));
  return colours.length === 1 ? colours[0] : `linear-gradient(135deg, ${colours.join(", ")})`;
}
