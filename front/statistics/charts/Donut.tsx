// The donut of the statistics and goal pages: one slice per item, a gradient fill for items with
// several colours, and a callout for the active slice (hovered, or tapped on touch screens).
import { useEffect, useId, useLayoutEffect, useRef, useState, type PointerEvent } from "react";
import { Cell, Pie, PieChart, Sector, type PieSectorShapeProps } from "recharts";
import { clampCalloutX, pointAt, sliceAngles, sliceAtPoint } from "../overview/donutGeometry";

export interface DonutSlice {
  key: string;
  name: string;
  value: number;
  color: string;
  gradient?: readonly string[] | null;
}

export interface DonutProps {
  slices: readonly DonutSlice[];
  height: number;
  outerRadius: number;
  innerRadius: number;
  /** The callout's second line, e.g. "1h 30m (25.0%)". */
  describe(slice: DonutSlice): string;
  label: string;
}

const GROW = 10;
const CALLOUT_GAP = 22;

export function Donut({ slices, height, outerRadius, innerRadius, describe, label }: DonutProps) {
  const gradientPrefix = `donut-${useId().replace(/[^a-zA-Z0-9_-]/g, "")}`;
  const frame = useRef<HTMLDivElement>(null);
  const callout = useRef<HTMLDivElement>(null);
  const [width, setWidth] = useState(0);
  const [active, setActive] = useState<number | null>(null);
  const [calloutWidth, setCalloutWidth] = useState(0);

  useEffect(() => {
    const element = frame.current;
    if (!element) return;
    setWidth(element.clientWidth);
    if (typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(() => setWidth(element.clientWidth));
    observer.observe(element);
    return () => observer.disconnect();
  }, []);

  useEffect(() => setActive(null), [slices]);

  useLayoutEffect(() => {
    setCalloutWidth(callout.current?.offsetWidth ?? 0);
  }, [active, width]);

  const values = slices.map((s) => s.value);
  const onPointerUp = (event: PointerEvent<HTMLDivElement>) => {
    if (event.pointerType !== "touch" || !frame.current) return;
    const rect = frame.current.getBoundingClientRect();
    const index = sliceAtPoint(
      event.clientX - rect.left - rect.width / 2,
      event.clientY - rect.top - rect.height / 2,
      values,
    );
    setActive((current) => (index === null || index === current ? null : index));
  };

  const activeSlice = active !== null ? slices[active] : undefined;
  let calloutStyle: { left: number; top: number } | null = null;
  if (activeSlice && width > 0) {
    const mid = sliceAngles(values)[active!].mid;
    const point = pointAt(width / 2, height / 2, outerRadius + GROW + CALLOUT_GAP, mid);
    calloutStyle = { left: clampCalloutX(point.x, calloutWidth, width), top: point.y };
  }

  return (
    <div
      ref={frame}
      role="img"
      aria-label={label}
      className="relative w-full"
      style={{ height }}
      onPointerUp={onPointerUp}
      data-testid="donut"
    >
      {width > 0 ? (
        <PieChart width={width} height={height} accessibilityLayer={false}>
          <defs>
            {slices.map((slice, i) =>
              slice.gradient && slice.gradient.length >= 2 ? (
                <linearGradient key={slice.key} id={`${gradientPrefix}-${i}`} x1="0" y1="0" x2="1" y2="1">
                  {slice.gradient.map((color, n) => (
                    <stop key={n} offset={`${(n / (slice.gradient!.length - 1)) * 100}%`} stopColor={color} />
                  ))}
                </linearGradient>
              ) : null,
            )}
          </defs>
          <Pie
            data={slices as DonutSlice[]}
            dataKey="value"
            nameKey="name"
            cx="50%"
            cy="50%"
            startAngle={90}
            endAngle={-270}
            innerRadius={innerRadius}
            outerRadius={outerRadius}
            stroke="#ffffff"
            strokeWidth={2}
            isAnimationActive={false}
            rootTabIndex={-1}
            onMouseEnter={(_, index) => setActive(index)}
            onMouseLeave={() => setActive(null)}
            shape={(props: PieSectorShapeProps) => (
              <Sector {...props} outerRadius={props.index === active ? outerRadius + GROW : outerRadius} />
            )}
          >
            {slices.map((slice, i) => (
              <Cell
                key={slice.key}
                fill={slice.gradient && slice.gradient.length >= 2 ? `url(#${gradientPrefix}-${i})` : slice.color}
              />
            ))}
          </Pie>
        </PieChart>
      ) : null}
      {activeSlice && calloutStyle ? (
        <div
          ref={callout}
          data-testid="donut-callout"
          className="pointer-events-none absolute z-10 -translate-x-1/2 -translate-y-1/2 whitespace-nowrap rounded-lg border border-border bg-popover px-3 py-1.5 text-center text-xs text-popover-foreground shadow-md"
          style={calloutStyle}
        >
          <div className="font-semibold">{activeSlice.name}</div>
          <div>{describe(activeSlice)}</div>
        </div>
      ) : null}
    </div>
  );
}
