// Everything the picker searches and lists, bundled as one chunk that only the picker loads.
import type { PickerTables } from "./search";
import { EMOJI_CATEGORIES } from "./emojiCategories";
import { EMOJI_KEYWORDS } from "./emojiKeywords";
import { ICON_CATEGORIES } from "./iconCategories";
import { ICON_KEYWORDS } from "./iconKeywords";

export const PICKER_TABLES: PickerTables = {
  iconCategories: ICON_CATEGORIES,
  iconKeywords: ICON_KEYWORDS,
  emojiCategories: EMOJI_CATEGORIES,
  emojiKeywords: EMOJI_KEYWORDS,
};
