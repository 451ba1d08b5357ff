/**
 * Draws an activity's stored icon the way each screen shows it.
 *
 * Props: `icon` (the stored text), `color` (the activity's `icon_color`), `place`, `size` (px,
 * overrides the place's size), `className`, `label` (makes the icon an image with that name;
 * without it the icon is decorative and hidden from assistive technology).
 *
 * Places (default size; vector colour; flag; emoji; no icon):
 * - "tile": tiles board, pass 32 × scale as `size`; `icon_color`; flag of the size; text at 75 %
 *   of the size; a grey disc.
 * - "list": list rows, 16 px; `icon_color`; flag at 1 em; text; nothing.
 * - "tree": activities settings tree, 20 px; `icon_color`; flag at 1.25 em; text; a small grey dot.
 * - "form": activity form icon button, 16 px; the form's colour; flag at 1.2 em; text; a plus sign.
 * - "timeline": day timeline block, 28 px; `icon_color` or "#374151"; flag at 1.75 em; large text;
 *   a clock symbol.
 * - "selector": activity selector, 16 px (pass 22 for the large rows); `icon_color` or "#374151";
 *   flag of the size; text at 90 % of the size; a muted clock symbol.
 * A vector icon without a colour and without a fallback takes the surrounding text colour.
 */
import { Clock, Plus } from "lucide-react";
import type { CSSProperties, ReactNode } from "react";
import { cn } from "@front/ui/cn";
import { useFlagStyles } from "./flagStyles";
import { IconGlyph } from "./IconGlyph";
import { parseIconValue } from "./iconValue";

export type IconPlace = "tile" | "list" | "tree" | "form" | "timeline" | "selector";

interface PlaceRule {
  size: number;
  fallbackColor?: string;
  /** Flag height: an em factor of the surrounding text, or "size" for the place's pixel size. */
  flag: number | "size";
  /** Emoji font size: a factor of the pixel size, a class, or inherit. */
  text: number | string | null;
  none: (size: number) => ReactNode;
}

const NEUTRAL_ICON_COLOR = "#374151";

const PLACES: Record<IconPlace, PlaceRule> = {
  tile: {
    size: 32,
    flag: "size",
    text: 0.75,
    none: (size) => (
      <span
        aria-hidden
        className="inline-block rounded-full bg-gray-300 dark:bg-gray-600"
        style={{ width: size, height: size }}
      />
    ),
  },
  list: { size: 16, flag: 1, text: null, none: () => null },
  tree: {
    size: 20,
    flag: 1.25,
    text: null,
    none: () => <span aria-hidden className="inline-block size-2 rounded-full bg-gray-300 dark:bg-gray-600" />,
  },
  form: { size: 16, flag: 1.2, text: null, none: (size) => <Plus aria-hidden size={size} /> },
  timeline: {
    size: 28,
    fallbackColor: NEUTRAL_ICON_COLOR,
    flag: 1.75,
    text: "text-2xl leading-none",
    none: (size) => <Clock aria-hidden size={Math.round(size * 0.75)} />,
  },
  selector: {
    size: 16,
    fallbackColor: NEUTRAL_ICON_COLOR,
    flag: "size",
    text: 0.9,
    none: (size) => <Clock aria-hidden size={size} className="text-muted-foreground" />,
  },
};

export function ActivityIcon({
  icon,
  color,
  place,
  size,
  className,
  label,
}: {
  icon: string | null | undefined;
  color?: string | null;
  place: IconPlace;
  size?: number;
  className?: string;
  label?: string;
}) {
  const rule = PLACES[place];
  const px = size ?? rule.size;
  const value = parseIconValue(icon);
  useFlagStyles(value.kind === "flag");
  const a11y = label ? { role: "img", "aria-label": label } : { "aria-hidden": true as const };

  switch (value.kind) {
    case "vector":
      return (
        <IconGlyph
          name={value.name}
          size={px}
          color={color || rule.fallbackColor}
          label={label}
          className={className}
        />
      );
    case "flag": {
      const style: CSSProperties = { fontSize: rule.flag === "size" ? px : `${rule.flag}em` };
      return (
        <span
          data-slot="activity-flag"
          className={cn("fi shrink-0 rounded-[2px]", `fi-${value.code}`, className)}
          style={style}
          {...a11y}
        />
      );
    }
    case "text": {
      const sized = typeof rule.text === "number";
      return (
        <span
          data-slot="activity-emoji"
          className={cn("inline-block shrink-0 leading-none", typeof rule.text === "string" && rule.text, className)}
          style={sized ? { fontSize: Math.round(px * (rule.text as number)) } : undefined}
          {...a11y}
        >
          {value.text}
        </span>
      );
    }
    case "none": {
      const fallback = rule.none(px);
      return (
        fallback && (
          <span className={cn("inline-flex shrink-0 items-center justify-center", className)}>{fallback}</span>
        )
      );
    }
  }
}
