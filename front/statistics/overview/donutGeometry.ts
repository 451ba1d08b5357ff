// Geometry of the statistics donut: slices laid clockwise from twelve o'clock by cumulative share,
// which slice a tap falls on, and where the active slice's callout goes.

export interface SliceAngles {
  start: number;
  end: number;
  mid: number;
}

/** Degrees clockwise from twelve o'clock for each value's slice. */
export function sliceAngles(values: readonly number[]): SliceAngles[] {
  const total = values.reduce((sum, v) => sum + Math.max(0, v), 0);
  let start = 0;
  return values.map((value) => {
    const sweep = total > 0 ? (Math.max(0, value) / total) * 360 : 0;
    const slice = { start, end: start + sweep, mid: start + sweep / 2 };
    start += sweep;
    return slice;
  });
}

/** The slice under a tap at (dx, dy) from the centre (y downwards), or null beyond `maxDistance`. */
export function sliceAtPoint(dx: number, dy: number, values: readonly number[], maxDistance = 120): number | null {
  if (Math.hypot(dx, dy) > maxDistance) return null;
  const angle = ((Math.atan2(dx, -dy) * 180) / Math.PI + 360) % 360;
  const slices = sliceAngles(values);
  const index = slices.findIndex((s) => s.end > s.start && angle >= s.start && angle < s.end);
  return index >= 0 ? index : null;
}

/** The point at `distance` from the centre along an angle clockwise from twelve o'clock. */
export function pointAt(cx: number, cy: number, distance: number, angle: number): { x: number; y: number } {
  const radians = (angle * Math.PI) / 180;
  return { x: cx + distance * Math.sin(radians), y: cy - distance * Math.cos(radians) };
}

/** Shifts a box of `boxWidth` centred on x so it stays `margin` px inside [0, width]. */
export function clampCalloutX(x: number, boxWidth: number, width: number, margin = 14): number {
  const half = boxWidth / 2;
  const min = margin + half;
  const max = width - margin - half;
  if (max < min) return width / 2;
  return Math.min(max, Math.max(min, x));
}
