// Names of the palette's colours, so that a colour button is read as a colour and not a hex code.
import { COLOR_PALETTE } from "./palette";

const NAMES: readonly string[] = [
  "Blue",
  "Sky blue",
  "Cyan",
  "Indigo",
  "Navy blue",
  "Ocean blue",
  "Red",
  "Light red",
  "Dark red",
  "Pink",
  "Rose",
  "Deep pink",
  "Emerald",
  "Green",
  "Dark emerald",
  "Lime",
  "Olive green",
  "Teal",
  "Amber",
  "Orange",
  "Light orange",
  "Yellow",
  "Golden yellow",
  "Dark orange",
  "Violet",
  "Purple",
  "Deep violet",
  "Deep purple",
  "Fuchsia",
  "Dark fuchsia",
];

/** The name of a palette colour; a colour outside the palette is given as its text. */
export function colorName(hex: string): string {
  const index = COLOR_PALETTE.indexOf(hex.toLowerCase());
  return index >= 0 ? NAMES[index] : hex;
}
