// The picker's search over icon names and keywords and over emoji keywords, as one pure function so
// the tables can be passed in from their lazily loaded chunk.
import type { EmojiCategory } from "./emojiCategories";
import type { IconCategory } from "./iconCategories";

export const SHOWN_ICON_HITS = 18;
export const SHOWN_EMOJI_HITS = 24;

export interface PickerTables {
  iconCategories: readonly IconCategory[];
  iconKeywords: Readonly<Record<string, string>>;
  emojiCategories: readonly EmojiCategory[];
  emojiKeywords: Readonly<Record<string, string>>;
}

export interface PickerSearchResult {
  icons: string[];
  moreIcons: number;
  emojis: string[];
  moreEmojis: number;
}

/** The search text as compared, or "" when the field holds nothing to search for. */
export function normalizeQuery(query: string): string {
  return query.trim().toLowerCase();
}

function iconHits(q: string, tables: PickerTables): string[] {
  const hits = new Set<string>();
  for (const category of tables.iconCategories) {
    for (const name of category.icons) {
      if (name.includes(q) || (tables.iconKeywords[name] ?? "").includes(q)) hits.add(name);
    }
  }
  return [...hits];
}

// Emoji with search words come first; an emoji without words is still found when pasted itself.
function emojiHits(q: string, tables: PickerTables): string[] {
  const hits = new Set<string>();
  for (const [emoji, words] of Object.entries(tables.emojiKeywords)) {
    if (words.includes(q) || emoji.includes(q)) hits.add(emoji);
  }
  for (const category of tables.emojiCategories) {
    for (const emoji of category.emojis) if (emoji.includes(q)) hits.add(emoji);
  }
  return [...hits];
}

export function searchPicker(query: string, tables: PickerTables): PickerSearchResult {
  const q = normalizeQuery(query);
  if (q === "") return { icons: [], moreIcons: 0, emojis: [], moreEmojis: 0 };
  const icons = iconHits(q, tables);
  const emojis = emojiHits(q, tables);
  return {
    icons: icons.slice(0, SHOWN_ICON_HITS),
    moreIcons: Math.max(0, icons.length - SHOWN_ICON_HITS),
    emojis: emojis.slice(0, SHOWN_EMOJI_HITS),
    moreEmojis: Math.max(0, emojis.length - SHOWN_EMOJI_HITS),
  };
}
