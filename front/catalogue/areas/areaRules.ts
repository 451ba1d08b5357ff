// The small rules of the life-area screens: whether areas are in use, colours, the name check.
import type { Area, User } from "@front/core/api/types";
import { DEFAULT_COLOR } from "@front/catalogue/palette";

/** Areas are in use unless the profile says plainly that they are not. */
export function usesLifeAreas(user: Pick<User, "use_areas"> | null | undefined): boolean {
  return user?.use_areas !== false;
}

/** The colour an area is drawn in on cards, choosers and the share editor. */
export function areaColor(area: Pick<Area, "color"> | null | undefined): string {
  return area?.color || DEFAULT_COLOR;
}

export function validateAreaName(name: string): string | null {
  return name.trim() === "" ? "Name is required" : null;
}

/** The first message the service gave for a field: the first element of a list, or the text. */
export function firstFieldError(fields: Record<string, unknown> | undefined, key: string): string | null {
  const value = fields?.[key];
  if (Array.isArray(value)) return value.length > 0 ? String(value[0]) : null;
  if (typeof value === "string" && value) return value;
  return null;
}
