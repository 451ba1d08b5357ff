// An activity icon is one stored text: "icon:<name>" for a vector icon, a country-flag emoji, or
// any other emoji or text. These rules decide which, in that order, for every screen.
import { isIconName } from "./iconCategories";

export type IconValue =
  { kind: "vector"; name: string } | { kind: "flag"; code: string } | { kind: "text"; text: string } | { kind: "none" };

export const ICON_PREFIX = "icon:";

/** Flags that are emoji of their own, not country codes; they are drawn as text. */
export const SPECIAL_FLAGS: readonly string[] = [
  "\u{1F3F3}\u{FE0F}", // white flag
  "\u{1F3F4}", // black flag
  "\u{1F3F4}\u{200D}\u{2620}\u{FE0F}", // pirate flag
  "\u{1F3C1}", // chequered flag
  "\u{1F6A9}", // triangular flag
  "\u{1F3F3}\u{FE0F}\u{200D}\u{1F308}", // rainbow flag
  "\u{1F3F3}\u{FE0F}\u{200D}\u{26A7}\u{FE0F}", // transgender flag
];

const REGIONAL_A = 0x1f1e6;
const REGIONAL_Z = 0x1f1ff;

function isRegionalIndicator(codePoint: number | undefined): codePoint is number {
  return codePoint !== undefined && codePoint >= REGIONAL_A && codePoint <= REGIONAL_Z;
}

/** The lower-case two-letter code of a country-flag emoji ("🇩🇪" → "de"), or null for anything else. */
export function flagCodeOf(text: string): string | null {
  if (text.length < 4 || SPECIAL_FLAGS.includes(text)) return null;
  const first = text.codePointAt(0);
  const second = text.codePointAt(2);
  if (!isRegionalIndicator(first) || !isRegionalIndicator(second)) return null;
  return String.fromCharCode(65 + first - REGIONAL_A, 65 + second - REGIONAL_A).toLowerCase();
}

/** Classifies a stored icon; an "icon:" text naming no icon of the set stays literal text. */
export function parseIconValue(icon: string | null | undefined): IconValue {
  if (icon == null || icon.trim() === "") return { kind: "none" };
  if (icon.startsWith(ICON_PREFIX)) {
    const name = icon.slice(ICON_PREFIX.length);
    if (isIconName(name)) return { kind: "vector", name };
  }
  const code = flagCodeOf(icon);
  if (code !== null) return { kind: "flag", code };
  return { kind: "text", text: icon };
}

/** The stored form of a vector icon. */
export function vectorIconValue(name: string): string {
  return ICON_PREFIX + name;
}
