import type { CSSProperties } from "react";
import { cn } from "@front/ui/cn";
import { useGlyphTable } from "./glyphLoader";

/**
 * One named vector glyph, `size` px square, in `color` (else the text colour). Until the glyph
 * chunk has loaded it is an empty box of the same size, so nothing around it moves.
 */
export function IconGlyph({
  name,
  size,
  color,
  className,
  label,
}: {
  name: string;
  size: number;
  color?: string;
  className?: string;
  label?: string;
}) {
  const glyphs = useGlyphTable();
  const Glyph = glyphs?.[name];
  const a11y = label ? { role: "img", "aria-label": label } : { "aria-hidden": true as const };
  const style: CSSProperties = { width: size, height: size, color };
  if (!Glyph) {
    return (
      <span
        data-slot="icon-glyph"
        data-loading={glyphs ? undefined : ""}
        className={cn("inline-block shrink-0", className)}
        style={style}
        {...a11y}
      />
    );
  }
  return (
    <span
      data-slot="icon-glyph"
      data-icon={name}
      className={cn("inline-flex shrink-0", className)}
      style={style}
      {...a11y}
    >
      <Glyph size={size} color={color ?? "currentColor"} />
    </span>
  );
}
