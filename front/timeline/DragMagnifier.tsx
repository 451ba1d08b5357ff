// The card that floats beside the strip during a drag and shows the moving boundary up close.
import { cn } from "@front/ui/cn";
import { Floating, layer } from "@front/ui/layers";
import type { DisplayEntry } from "./dayItems";
import { durationMs } from "./dayItems";
import type { DragContext } from "./dragRules";
import { clockTime, shortDuration } from "./timeFormats";

export const MAGNIFIER_WIDTH = 100;
export const MAGNIFIER_HEIGHT = 160;

export interface MagnifierProps {
  ctx: DragContext;
  /** The entries as the drag shows them now. */
  shown: DisplayEntry[];
  pointerY: number;
  stripLeft: number;
  background(item: DisplayEntry): string;
}

interface Part {
  key: string;
  ms: number;
  fill: string;
  label: string | null;
}

export function DragMagnifier({ ctx, shown, pointerY, stripLeft, background }: MagnifierProps) {
  const find = (id: number | undefined) => shown.find((e) => e.id === id) ?? null;
  const entry = find(ctx.entry.id);
  if (!entry) return null;
  const top = Math.min(Math.max(pointerY - 100, 10), window.innerHeight - 210);
  const left = Math.max(stripLeft - 116, 10);
  const boundary = ctx.edge === "top" ? entry.end : entry.start;
  let upper: Part | null;
  let lower: Part | null;
  let topTime: number;
  let bottomTime: number;
  const block = (item: DisplayEntry): Part => ({
    key: `e${item.id}`,
    ms: durationMs(item),
    fill: background(item),
    label: shortDuration(durationMs(item) / 1000),
  });
  const gap = (ms: number): Part | null =>
    ms > 0 ? { key: "gap", ms, fill: "rgb(156 163 175 / 0.5)", label: null } : null;
  if (ctx.shared) {
    const other = find(ctx.edge === "top" ? ctx.around.above?.id : ctx.around.below?.id);
    const [a, b] = ctx.edge === "top" ? [other, entry] : [entry, other];
    upper = a ? block(a) : null;
    lower = b ? block(b) : null;
    topTime = a ? a.end : boundary;
    bottomTime = b ? b.start : boundary;
  } else if (ctx.edge === "top") {
    const limit = ctx.around.above?.start ?? boundary;
    upper = gap(limit - boundary);
    lower = block(entry);
    topTime = upper ? limit : boundary;
    bottomTime = entry.start;
  } else {
    const limit = ctx.around.below?.end ?? boundary;
    upper = block(entry);
    lower = gap(boundary - limit);
    topTime = entry.end;
    bottomTime = lower ? limit : boundary;
  }
  const total = Math.max(1, (upper?.ms ?? 0) + (lower?.ms ?? 0));
  const space = MAGNIFIER_HEIGHT - 52;
  const part = (p: Part | null) =>
    p && (
      <div
        key={p.key}
        className="flex items-center justify-center overflow-hidden rounded text-[10px] font-medium text-gray-800 dark:text-gray-100"
        style={{ height: Math.max(4, (p.ms / total) * space), background: p.fill }}
      >
        {p.label}
      </div>
    );
  return (
    <Floating>
      <div
        data-slot="drag-magnifier"
        aria-hidden
        className={cn(
          layer.overlay,
          "pointer-events-none fixed flex flex-col gap-0.5 rounded-lg border border-border bg-card p-1.5 text-[10px] text-card-foreground shadow-xl",
        )}
        style={{ top, left, width: MAGNIFIER_WIDTH, height: MAGNIFIER_HEIGHT }}
      >
        <div className="text-center tabular-nums">{clockTime(topTime, true)}</div>
        {part(upper)}
        <div
          data-slot="magnifier-boundary"
          className="rounded bg-yellow-400 py-0.5 text-center font-semibold text-gray-900 tabular-nums"
        >
          {clockTime(boundary, true)}
        </div>
        {part(lower)}
        <div className="mt-auto text-center tabular-nums">{clockTime(bottomTime, true)}</div>
      </div>
    </Floating>
  );
}
