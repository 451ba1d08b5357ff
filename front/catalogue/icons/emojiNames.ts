// Emoji names and search words from the Unicode CLDR annotations (English and Russian, through
// emojibase-data), with the picker's own keywords added where they say more. Built once, when the
// picker's tables load.

/** The part of an emojibase-data entry the picker reads. */
export interface CldrEmoji {
  readonly hexcode: string;
  readonly unicode: string;
  readonly label: string;
  readonly tags?: readonly string[];
  readonly group?: number;
  readonly order?: number;
}

export interface EmojiNames {
  /** Every emoji that search looks at, in the Unicode order. */
  readonly emojis: readonly string[];
  /** Name of an emoji per language, by the emoji as the picker lists it. */
  name(emoji: string, language: "en" | "ru"): string | undefined;
  /** Label words and search words of an emoji, normalised. */
  entry(emoji: string): { labels: readonly string[]; words: readonly string[] } | undefined;
}

// Skin tones and hair styles are parts of other emoji, not emoji to pick.
const COMPONENT_GROUP = 2;

/** Lower case with "ё" as "е", as CLDR's Russian names are written. */
export function foldText(text: string): string {
  return text.toLowerCase().replace(/ё/g, "е");
}

// The same emoji is written with and without the emoji presentation selector.
const keyOf = (emoji: string) => emoji.replace(/\uFE0F/g, "");

/** Emoji versions by their emojibase hexcodes, as in emojibase-data's versions/emoji.json. */
export type EmojiVersions = Readonly<Record<string, readonly string[]>>;

/** The emoji fonts on the systems we run on draw Emoji 15.1; newer emoji would show as boxes. */
export const NEWEST_DRAWN_VERSION = 15.1;

export function emojiNames(
  en: readonly CldrEmoji[],
  ru: readonly CldrEmoji[],
  keywords: Readonly<Record<string, string>>,
  versions: EmojiVersions = {},
): EmojiNames {
  const tooNew = new Set(
    Object.entries(versions).flatMap(([version, codes]) => (Number(version) > NEWEST_DRAWN_VERSION ? codes : [])),
  );
  const russian = new Map(ru.map((e) => [keyOf(e.unicode), e]));
  const byKey = new Map<string, { en: string; ru?: string; labels: string[]; words: string[] }>();
  const emojis: string[] = [];
  for (const e of en) {
    if (e.group === undefined || e.group === COMPONENT_GROUP || tooNew.has(e.hexcode)) continue;
    const key = keyOf(e.unicode);
    const r = russian.get(key);
    byKey.set(key, {
      en: e.label,
      ru: r?.label,
      labels: [e.label, ...(r ? [r.label] : [])].map(foldText),
      words: [...(e.tags ?? []), ...(r?.tags ?? [])].map(foldText),
    });
    emojis.push(e.unicode);
  }
  for (const [emoji, words] of Object.entries(keywords)) {
    const key = keyOf(emoji);
    const found = byKey.get(key);
    // The whole text too, so that a phrase of the hand-written words is still found.
    const extra = [foldText(words), ...foldText(words).split(/\s+/).filter(Boolean)];
    if (found) found.words.push(...extra);
    else {
      byKey.set(key, { en: emoji, labels: [], words: extra });
      emojis.push(emoji);
    }
  }
  return {
    emojis,
    name: (emoji, language) => {
      const found = byKey.get(keyOf(emoji));
      return language === "ru" ? (found?.ru ?? found?.en) : found?.en;
    },
    entry: (emoji) => byKey.get(keyOf(emoji)),
  };
}

const splitWords = (text: string) => text.split(/[\s:,.!?()"“”-]+/).filter(Boolean);

/**
 * How well an emoji answers the search `q` (already folded): lower is better, null is no match.
 * A name that is the word itself comes first, then a name holding the word, a search word that is
 * it, then beginnings of words, and last any place inside ("cook" finds the cook before the cookie).
 */
export function emojiScore(entry: { labels: readonly string[]; words: readonly string[] }, q: string): number | null {
  const labelWords = entry.labels.flatMap(splitWords);
  const tagWords = entry.words.flatMap(splitWords);
  if (entry.labels.includes(q)) return 0;
  if (labelWords.includes(q)) return 1;
  if (entry.words.includes(q) || tagWords.includes(q)) return 2;
  if (labelWords.some((w) => w.startsWith(q)) || entry.labels.some((l) => l.startsWith(q))) return 3;
  if (tagWords.some((w) => w.startsWith(q)) || entry.words.some((w) => w.startsWith(q))) return 4;
  if (entry.labels.some((l) => l.includes(q)) || entry.words.some((w) => w.includes(q))) return 5;
  return null;
}
