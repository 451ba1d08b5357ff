// The share ring under the assignment rows: one segment per area, and grab lines between
// neighbours that re-divide the pair's share when dragged (or moved with the arrow keys).
import { useRef, useState, type KeyboardEvent, type PointerEvent } from "react";
import type { Area } from "@front/core/api/types";
import { areaColor } from "@front/catalogue/areas/areaRules";
import { angleFromTop, dragBoundary, ringSegmentPath, ringSegments, RING_GAP_DEGREES } from "./assignments";

const SIZE = 200;
const CENTRE = 100;
const OUTER = 90;
const INNER = 55;
const GRAB_INNER = 55;
const GRAB_OUTER = 95;

export interface ShareSlice {
  area_id: number;
  percentage: number;
}

export function AreaShareEditor({
  slices,
  areas,
  onCommit,
  disabled,
}: {
  slices: ShareSlice[];
  areas: Area[];
  /** The percentages after a drag, in row order; written to the rows as they are. */
  onCommit(percentages: number[]): void;
  disabled?: boolean;
}) {
  const [dragging, setDragging] = useState<{ k: number; percentages: number[] } | null>(null);
  const [hovered, setHovered] = useState<number | null>(null);
  const svgRef = useRef<SVGSVGElement>(null);

  const percentages = dragging?.percentages ?? slices.map((s) => s.percentage);
  const segments = ringSegments(percentages);
  const areaOf = (i: number) => areas.find((a) => a.id === slices[i].area_id);
  const nameOf = (i: number) => areaOf(i)?.name ?? "Area";

  const pointerAngle = (event: PointerEvent) => {
    const box = svgRef.current!.getBoundingClientRect();
    // The ring's centre is 100 px right and down from its top-left corner.
    return angleFromTop(event.clientX - box.left - CENTRE, event.clientY - box.top - CENTRE);
  };

  const onPointerDown = (k: number) => (event: PointerEvent<SVGLineElement>) => {
    if (disabled) return;
    event.preventDefault();
    event.currentTarget.setPointerCapture?.(event.pointerId);
    setDragging({ k, percentages });
  };
  const onPointerMove = (event: PointerEvent<SVGLineElement>) => {
    if (!dragging) return;
    setDragging({ k: dragging.k, percentages: dragBoundary(dragging.percentages, dragging.k, pointerAngle(event)) });
  };
  const onPointerUp = () => {
    if (!dragging) return;
    onCommit(dragging.percentages);
    setDragging(null);
  };
  const onKeyDown = (k: number) => (event: KeyboardEvent<SVGLineElement>) => {
    const step =
      event.key === "ArrowRight" || event.key === "ArrowUp"
        ? 1
        : event.key === "ArrowLeft" || event.key === "ArrowDown"
          ? -1
          : 0;
    if (step === 0 || disabled) return;
    event.preventDefault();
    const a = percentages[k] + percentages[k + 1];
    const mine = Math.min(a - 1, Math.max(1, percentages[k] + step));
    if (mine === percentages[k]) return;
    const next = percentages.slice();
    next[k] = mine;
    next[k + 1] = a - mine;
    onCommit(next);
  };

  const hoverArea = hovered !== null ? areaOf(hovered) : undefined;

  return (
    <div data-slot="area-share-editor" className="relative mx-auto" style={{ width: SIZE, height: SIZE }}>
      <svg
        ref={svgRef}
        width={SIZE}
        height={SIZE}
        viewBox={`0 0 ${SIZE} ${SIZE}`}
        role="group"
        aria-label="Area shares"
      >
        {segments.map((s) => (
          <path
            key={s.index}
            data-testid={`share-segment-${s.index}`}
            d={ringSegmentPath(CENTRE, CENTRE, INNER, OUTER, s.startDeg, s.endDeg)}
            fill={areaColor(areaOf(s.index))}
            fillRule="evenodd"
            opacity={hovered !== null && hovered !== s.index ? 0.6 : 1}
            onPointerEnter={() => setHovered(s.index)}
            onPointerLeave={() => setHovered((h) => (h === s.index ? null : h))}
          />
        ))}
        {segments.slice(0, -1).map((s) => {
          const k = s.index;
          const angle = ((s.endDeg + RING_GAP_DEGREES / 2) * Math.PI) / 180;
          const line = {
            x1: CENTRE + GRAB_INNER * Math.cos(angle),
            y1: CENTRE + GRAB_INNER * Math.sin(angle),
            x2: CENTRE + GRAB_OUTER * Math.cos(angle),
            y2: CENTRE + GRAB_OUTER * Math.sin(angle),
          };
          return (
            <line
              key={`grab-${k}`}
              {...line}
              role="slider"
              tabIndex={disabled ? -1 : 0}
              aria-label={`Share of ${nameOf(k)} against ${nameOf(k + 1)}`}
              aria-valuemin={1}
              aria-valuemax={percentages[k] + percentages[k + 1] - 1}
              aria-valuenow={percentages[k]}
              aria-valuetext={`${nameOf(k)} ${percentages[k]}%, ${nameOf(k + 1)} ${percentages[k + 1]}%`}
              aria-disabled={disabled || undefined}
              stroke="transparent"
              strokeWidth={16}
              className="cursor-grab outline-none focus-visible:stroke-primary/40 active:cursor-grabbing"
              style={{ touchAction: "none" }}
              onPointerDown={onPointerDown(k)}
              onPointerMove={onPointerMove}
              onPointerUp={onPointerUp}
              onPointerCancel={onPointerUp}
              onKeyDown={onKeyDown(k)}
            />
          );
        })}
      </svg>
      {hovered !== null && hovered < slices.length && (
        <div
          role="tooltip"
          className="pointer-events-none absolute top-1/2 left-1/2 flex -translate-x-1/2 -translate-y-1/2 items-center gap-1.5 rounded-md bg-foreground px-2 py-1 text-xs text-background shadow-md"
        >
          <span aria-hidden className="inline-block size-2 rounded-full" style={{ background: areaColor(hoverArea) }} />
          {hoverArea?.name ?? "Area"} {percentages[hovered]}%
        </div>
      )}
    </div>
  );
}
