import { describe, expect, it } from "vitest";
import { EMOJI_CATEGORIES } from "./emojiCategories";
import { EMOJI_KEYWORDS } from "./emojiKeywords";
import { OFFERED_ICON_NAMES } from "./iconCategories";
import { ICON_KEYWORDS } from "./iconKeywords";
import { PICKER_TABLES } from "./pickerTables";
import { searchPicker } from "./search";

const flags = EMOJI_CATEGORIES.find((c) => c.name === "Flags")!.emojis;

describe("picker search", () => {
  // Icons: every hit in category order. Emoji: the best answers first, out of the whole CLDR set.
  it.each([
    { q: "бег", icons: ["running", "run"], moreIcons: 0, firstEmojis: ["🏃", "🏃‍♂️", "🏃‍♀️"] },
    { q: "pizza", icons: ["pizza", "pizzamd"], moreIcons: 0, firstEmojis: ["🍕"] },
    { q: "  PIZZA ", icons: ["pizza", "pizzamd"], moreIcons: 0, firstEmojis: ["🍕"] },
    {
      q: "md",
      icons: [
        "baseballmd",
        "footballmd",
        "basketballmd",
        "volleyballmd",
        "golfmd",
        "hockeymd",
        "faxmd",
        "pizzamd",
        "icecreammd",
        "schoolmd",
        "moviemd",
        "cameramd",
        "buildmd",
        "savemd",
        "foldermd",
      ],
      moreIcons: 0,
      // Moldova's flag carries its code.
      firstEmojis: ["🇲🇩"],
    },
    { q: "xyzzy", icons: [], moreIcons: 0, firstEmojis: [] },
    { q: "   ", icons: [], moreIcons: 0, firstEmojis: [] },
  ])("finds $q", ({ q, icons, moreIcons, firstEmojis }) => {
    const result = searchPicker(q, PICKER_TABLES);
    expect({ icons: result.icons, moreIcons: result.moreIcons }).toEqual({ icons, moreIcons });
    expect(result.emojis.slice(0, firstEmojis.length)).toEqual(firstEmojis);
    if (firstEmojis.length === 0) expect(result.emojis).toEqual([]);
  });

  // What a person looking for these words expects near the top, and what must not crowd it out.
  it.each([
    { q: "child", first: "🧒", among: ["👦", "👧"], notBefore: [] },
    { q: "kid", first: "🧒", among: ["👦", "👧"], notBefore: [] },
    { q: "family", first: "👪", among: ["👨‍👩‍👦", "👨‍👩‍👧"], notBefore: [] },
    { q: "cook", first: "🧑‍🍳", among: ["👨‍🍳", "👩‍🍳", "🍳"], notBefore: ["🍪"] },
    { q: "ребёнок", first: "🧒", among: ["👶"], notBefore: [] },
    { q: "Ребенок", first: "🧒", among: ["👶"], notBefore: [] },
    { q: "повар", first: "🧑‍🍳", among: ["👨‍🍳"], notBefore: [] },
    { q: "german", first: "🇩🇪", among: [], notBefore: [] },
  ])("$q finds $first first", ({ q, first, among, notBefore }) => {
    const hits = searchPicker(q, PICKER_TABLES).emojis.map((e) => e.replace(/\uFE0F/g, ""));
    expect(hits[0]).toBe(first);
    for (const emoji of among) expect(hits, emoji).toContain(emoji);
    // The cookie is found by "cook" too, but after every cook and the cooking.
    for (const emoji of notBefore) {
      const at = hits.indexOf(emoji);
      expect(at === -1 || among.every((e) => hits.indexOf(e) < at), emoji).toBe(true);
    }
  });

  it('finds every flag for "flag", showing the first 24', () => {
    const result = searchPicker("flag", PICKER_TABLES);
    expect(result.emojis).toHaveLength(24);
    expect(result.emojis.length + result.moreEmojis).toBeGreaterThan(250);
    expect(result.icons).toEqual(["flag", "flag2"]);
  });

  it("shows the first 18 icon hits in category order and counts the rest", () => {
    const result = searchPicker("ca", PICKER_TABLES);
    const all = OFFERED_ICON_NAMES.filter((n) => n.includes("ca") || (ICON_KEYWORDS[n] ?? "").includes("ca"));
    expect(all.length).toBeGreaterThan(18);
    expect(result.icons).toEqual(all.slice(0, 18));
    expect(result.moreIcons).toBe(all.length - 18);
  });

  it("finds an emoji without search words when it is pasted", () => {
    expect(EMOJI_KEYWORDS["🦩"]).toBeUndefined();
    expect(searchPicker("🦩", PICKER_TABLES).emojis).toEqual(["🦩"]);
  });

  it("names every offered emoji by its CLDR name in English and Russian", () => {
    const names = PICKER_TABLES.emojiNames;
    for (const emoji of EMOJI_CATEGORIES.flatMap((c) => c.emojis)) {
      expect(names.name(emoji, "en"), emoji).toMatch(/[a-z]{2}/i);
      expect(names.name(emoji, "ru"), emoji).toBeTruthy();
    }
    expect(names.name("🧒", "en")).toBe("child");
    expect(names.name("🧒", "ru")).toBe("ребенок");
    expect(names.name("🇩🇪", "ru")).toBe("флаг: Германия");
  });
});

describe("emoji tables", () => {
  it("hold 17 categories of the intended sizes, flags in their fixed order", () => {
    expect(EMOJI_CATEGORIES.map((c) => [c.name, c.emojis.length])).toEqual([
      ["Smileys", 56],
      ["Emotions", 49],
      ["Gestures", 52],
      ["People", 51],
      ["Activities", 27],
      ["Sports", 63],
      ["Food", 68],
      ["Drinks", 55],
      ["Animals", 118],
      ["Nature", 27],
      ["Travel", 110],
      ["Objects", 144],
      ["Work", 61],
      ["Music", 29],
      ["Weather", 45],
      ["Symbols", 291],
      ["Flags", 70],
    ]);
    expect(EMOJI_CATEGORIES[0].emojis.slice(0, 8)).toEqual(["😀", "😃", "😄", "😁", "😆", "😅", "🤣", "😂"]);
    expect(flags.slice(7, 10)).toEqual(["🇺🇸", "🇬🇧", "🇨🇦"]);
    expect(flags.at(-1)).toBe("🇸🇮");
  });

  it("only has search words for emoji the picker offers, in both languages", () => {
    const offered = new Set(EMOJI_CATEGORIES.flatMap((c) => c.emojis));
    for (const [emoji, words] of Object.entries(EMOJI_KEYWORDS)) {
      expect(offered.has(emoji), emoji).toBe(true);
      expect(words, emoji).toMatch(/[a-z]/);
      expect(words, emoji).toMatch(/[а-яё]/);
    }
    for (const [name, words] of Object.entries(ICON_KEYWORDS)) {
      expect(OFFERED_ICON_NAMES, name).toContain(name);
      expect(words, name).toMatch(/[а-яё]/);
    }
    expect(Object.keys(ICON_KEYWORDS)).toHaveLength(262);
  });
});
