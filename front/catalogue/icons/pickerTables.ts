// Everything the picker searches and lists, bundled as one chunk that only the picker loads.
import cldrEnglish from "emojibase-data/en/compact.json";
import cldrRussian from "emojibase-data/ru/compact.json";
import emojiVersions from "emojibase-data/versions/emoji.json";
import type { PickerTables } from "./search";
import { emojiNames } from "./emojiNames";
import { EMOJI_CATEGORIES } from "./emojiCategories";
import { EMOJI_KEYWORDS } from "./emojiKeywords";
import { ICON_CATEGORIES } from "./iconCategories";
import { ICON_KEYWORDS } from "./iconKeywords";

export const PICKER_TABLES: PickerTables = {
  iconCategories: ICON_CATEGORIES,
  iconKeywords: ICON_KEYWORDS,
  emojiCategories: EMOJI_CATEGORIES,
  emojiKeywords: EMOJI_KEYWORDS,
  emojiNames: emojiNames(cldrEnglish, cldrRussian, EMOJI_KEYWORDS, emojiVersions),
};
