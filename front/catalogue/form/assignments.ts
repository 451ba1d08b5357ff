// How an activity's time is shared out over life areas: the rows the form edits, the ways they are
// re-divided, and the check before saving.

import type { AreaAssignment } from "@front/core/api/types";

export interface AssignmentRow {
  area_id: number | null;
  percentage: number;
}

/** Every row gets floor(100 / n); the first (100 mod n) rows one more (34, 33, 33). */
export function evenPercentages(count: number): number[] {
  if (count <= 0) return [];
  const base = Math.floor(100 / count);
  const extra = 100 % count;
  return Array.from({ length: count }, (_, i) => base + (i < extra ? 1 : 0));
}

export function redistributeEvenly(rows: AssignmentRow[]): AssignmentRow[] {
  const shares = evenPercentages(rows.length);
  return rows.map((row, i) => ({ ...row, percentage: shares[i] }));
}

/** Appends the first area not used yet (or an empty row) and shares evenly again. */
export function addAssignmentRow(rows: AssignmentRow[], areaIds: number[]): AssignmentRow[] {
  const used = new Set(rows.map((r) => r.area_id));
  const free = areaIds.find((id) => !used.has(id)) ?? null;
  return redistributeEvenly([...rows, { area_id: free, percentage: 0 }]);
}

export function removeAssignmentRow(rows: AssignmentRow[], index: number): AssignmentRow[] {
  return redistributeEvenly(rows.filter((_, i) => i !== index));
}

/** The percentage typed into a field: whole, 1 … 100, an empty or unreadable field counting as 0. */
export function parsePercentage(text: string): number {
  const value = Number.parseInt(text, 10);
  return Math.min(100, Math.max(1, Number.isFinite(value) ? value : 0));
}

/**
 * Sets row `index` to `typed` and lets the other rows absorb the change in proportion to their
 * shares, so the total stays at 100 where it can.
 */
export function applyTypedPercentage(rows: AssignmentRow[], index: number, typed: number): AssignmentRow[] {
  const p = Math.min(100, Math.max(1, Math.round(typed)));
  const delta = p - rows[index].percentage;
  const next = rows.map((r) => ({ ...r }));
  next[index].percentage = p;
  if (rows.length === 1 || delta === 0) return next;

  const others = next.map((_, i) => i).filter((i) => i !== index);
  const sum = others.reduce((s, i) => s + rows[i].percentage, 0);
  if (sum === 0) {
    const left = 100 - p;
    const base = Math.floor(left / others.length);
    const extra = left % others.length;
    others.forEach((i, k) => (next[i].percentage = base + (k < extra ? 1 : 0)));
    return next;
  }
  for (const i of others) {
    next[i].percentage = Math.max(1, rows[i].percentage + Math.round((-delta * rows[i].percentage) / sum));
  }
  const diff = 100 - next.reduce((s, r) => s + r.percentage, 0);
  if (diff !== 0) {
    const qualifying = others.filter((i) => diff > 0 || next[i].percentage > 1);
    if (qualifying.length > 0) {
      const largest = qualifying.reduce((best, i) => (next[i].percentage > next[best].percentage ? i : best));
      next[largest].percentage = Math.max(1, next[largest].percentage + diff);
    }
  }
  return next;
}

/** Validation of the rows of a trackable activity; a later failing check wins. */
export function validateAssignments(rows: AssignmentRow[]): string | null {
  if (rows.length === 0) return null;
  let message: string | null = null;
  if (rows.some((r) => r.area_id === null)) message = "All assignments must have an area selected";
  const ids = rows.filter((r) => r.area_id !== null).map((r) => r.area_id);
  if (new Set(ids).size !== ids.length) message = "Cannot assign the same area multiple times";
  const total = rows.reduce((s, r) => s + (Number.isFinite(r.percentage) ? r.percentage : 0), 0);
  if (total !== 100) message = `Total percentage must equal 100% (current: ${total}%)`;
  if (rows.some((r) => !Number.isInteger(r.percentage) || r.percentage < 1 || r.percentage > 100)) {
    message = "Each percentage must be between 1 and 100";
  }
  return message;
}

export function toAreaAssignments(rows: AssignmentRow[]): AreaAssignment[] {
  return rows
    .filter((r) => r.area_id !== null)
    .map((r) => ({ area_id: r.area_id as number, percentage: r.percentage }));
}

// --- The ring ---

export const RING_GAP_DEGREES = 3;

export interface RingSegment {
  index: number;
  startDeg: number;
  endDeg: number;
  /** A lone share drawn as a closed ring. */
  full: boolean;
}

/**
 * Angles (degrees clockwise from the positive x axis, as SVG draws them) of the segments: shares of
 * 360 − 3n degrees with 3° gaps, starting at −90 + 1.5 (the top).
 */
export function ringSegments(percentages: number[]): RingSegment[] {
  const total = percentages.reduce((s, p) => s + p, 0);
  if (percentages.length === 1) {
    return percentages[0] >= 99.9
      ? [{ index: 0, startDeg: -90, endDeg: 270, full: true }]
      : [{ index: 0, startDeg: -90, endDeg: -90 + 3.6 * percentages[0], full: false }];
  }
  if (percentages.length === 0 || total <= 0) return [];
  const usable = 360 - RING_GAP_DEGREES * percentages.length;
  let angle = -90 + RING_GAP_DEGREES / 2;
  return percentages.map((p, index) => {
    const span = (usable * p) / total;
    const segment = { index, startDeg: angle, endDeg: angle + span, full: false };
    angle += span + RING_GAP_DEGREES;
    return segment;
  });
}

/**
 * Angles of the small donut beside an activity: each share spans its percentage of 360 − 3n degrees
 * from −88.5, followed by a 3° gap; a lone share is a closed ring.
 */
export function donutSegments(percentages: number[]): RingSegment[] {
  if (percentages.length === 1) return [{ index: 0, startDeg: -90, endDeg: 270, full: true }];
  const usable = 360 - RING_GAP_DEGREES * percentages.length;
  let angle = -90 + RING_GAP_DEGREES / 2;
  return percentages.map((p, index) => {
    const span = (usable * p) / 100;
    const segment = { index, startDeg: angle, endDeg: angle + span, full: false };
    angle += span + RING_GAP_DEGREES;
    return segment;
  });
}

/** Pointer angle around the centre in degrees clockwise from the top, 0 … 360. */
export function angleFromTop(dx: number, dy: number): number {
  const deg = (Math.atan2(dy, dx) * 180) / Math.PI + 90;
  return (deg + 360) % 360;
}

/**
 * Re-divides the shares of segment k and k + 1 by the angle θ (clockwise from the top) the grab
 * line between them was dragged to. Returns the new list of percentages.
 */
export function dragBoundary(percentages: number[], k: number, theta: number): number[] {
  const a = percentages[k] + percentages[k + 1];
  if (a < 2) return percentages.slice();
  const start = percentages.slice(0, k).reduce((s, p) => s + p, 0) * 3.6;
  const angle = theta < start ? theta + 360 : theta;
  const r = (angle - start) / 3.6;
  const mine = Math.round(Math.min(a - 1, Math.max(1, r)));
  let partner = Math.round(Math.min(a - 1, Math.max(1, a - r)));
  if (mine + partner !== a) partner = a - mine;
  const next = percentages.slice();
  next[k] = mine;
  next[k + 1] = partner;
  return next;
}

/** SVG path of a ring segment between two angles (degrees, SVG orientation). */
export function ringSegmentPath(
  cx: number,
  cy: number,
  inner: number,
  outer: number,
  startDeg: number,
  endDeg: number,
): string {
  const rad = (d: number) => (d * Math.PI) / 180;
  const point = (r: number, d: number) =>
    `${(cx + r * Math.cos(rad(d))).toFixed(3)} ${(cy + r * Math.sin(rad(d))).toFixed(3)}`;
  if (endDeg - startDeg >= 359.99) {
    // Two half circles, since one arc cannot start and end at the same point.
    return [
      `M ${point(outer, -90)}`,
      `A ${outer} ${outer} 0 1 1 ${point(outer, 90)}`,
      `A ${outer} ${outer} 0 1 1 ${point(outer, -90)}`,
      `M ${point(inner, -90)}`,
      `A ${inner} ${inner} 0 1 0 ${point(inner, 90)}`,
      `A ${inner} ${inner} 0 1 0 ${point(inner, -90)}`,
      "Z",
    ].join(" ");
  }
  const large = endDeg - startDeg > 180 ? 1 : 0;
  return [
    `M ${point(outer, startDeg)}`,
    `A ${outer} ${outer} 0 ${large} 1 ${point(outer, endDeg)}`,
    `L ${point(inner, endDeg)}`,
    `A ${inner} ${inner} 0 ${large} 0 ${point(inner, startDeg)}`,
    "Z",
  ].join(" ");
}
