// The picker's search over icon names and keywords and over emoji keywords, as one pure function so
// the tables can be passed in from their lazily loaded chunk.
import type { EmojiCategory } from "./emojiCategories";
import { emojiScore, foldText, type EmojiNames } from "./emojiNames";
import type { IconCategory } from "./iconCategories";

export const SHOWN_ICON_HITS = 18;
export const SHOWN_EMOJI_HITS = 24;

export interface PickerTables {
  iconCategories: readonly IconCategory[];
  iconKeywords: Readonly<Record<string, string>>;
  emojiCategories: readonly EmojiCategory[];
  emojiKeywords: Readonly<Record<string, string>>;
  /** CLDR names and search words of every emoji. */
  emojiNames: EmojiNames;
}

export interface PickerSearchResult {
  icons: string[];
  moreIcons: number;
  emojis: string[];
  moreEmojis: number;
}

/** The search text as compared, or "" when the field holds nothing to search for. */
export function normalizeQuery(query: string): string {
  return foldText(query.trim());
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

// Every emoji whose CLDR name or search words hold the text, best answers first; an emoji is also
// found by pasting it.
function emojiHits(q: string, tables: PickerTables): string[] {
  const scored: { emoji: string; score: number; order: number }[] = [];
  tables.emojiNames.emojis.forEach((emoji, order) => {
    const entry = tables.emojiNames.entry(emoji);
    const score = emoji.includes(q) ? 0 : entry ? emojiScore(entry, q) : null;
    if (score !== null) scored.push({ emoji, score, order });
  });
  scored.sort((a, b) => a.score - b.score || a.order - b.order);
  const hits = new Set(scored.map((s) => s.emoji));
  for (const category of tables.emojiCategories) {
    for (const emoji of category.emojis) if (emoji.includes(q) && !tables.emojiNames.entry(emoji)) hits.add(emoji);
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
