// The address of the details page: what the overview and the tracking page put in it, how the
// page reads it back, and where its back link may lead.
import type { GroupBy } from "@front/core/api/types";

export const DETAILS_PATH = "/statistics/details";

export interface DetailsTarget {
  type: GroupBy;
  id: number;
  name: string;
  /** The row colour the overview shows; other places leave it to the page. */
  color?: string | null;
  icon?: string | null;
  iconColor?: string | null;
  from?: string | null;
}

export function detailsHref(target: DetailsTarget): string {
  const query = new URLSearchParams({ type: target.type, id: String(target.id), name: target.name });
  if (target.color) query.set("color", target.color);
  if (target.icon) query.set("icon", target.icon);
  if (target.iconColor) query.set("iconColor", target.iconColor);
  if (target.from) query.set("from", target.from);
  return `${DETAILS_PATH}?${query.toString()}`;
}

export interface DetailsAddress {
  valid: boolean;
  type: GroupBy | null;
  id: number;
  name: string | null;
  color: string | null;
  icon: string | null;
  iconColor: string | null;
  backTo: string;
}

/** Only a path of this site may be the way back; "//host" or "https:" would leave it. */
export function safeBackLink(from: string | null | undefined): string {
  return from && from.startsWith("/") && !from.startsWith("//") && !from.startsWith("/\\") ? from : "/statistics";
}

export function readDetailsAddress(search: URLSearchParams): DetailsAddress {
  const type = search.get("type");
  const idText = search.get("id");
  const id = idText !== null && idText.trim() !== "" ? Number(idText) : Number.NaN;
  const typed = type === "activity" || type === "area" ? type : null;
  return {
    valid: typed !== null && Number.isFinite(id),
    type: typed,
    id,
    name: search.get("name") || null,
    color: search.get("color") || null,
    icon: search.get("icon") || null,
    iconColor: search.get("iconColor") || null,
    backTo: safeBackLink(search.get("from")),
  };
}
