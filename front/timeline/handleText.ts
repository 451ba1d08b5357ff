// What a boundary handle says to a screen reader: which boundary it is and the time it stands at.
import type { DragContext } from "./dragRules";
import { clockTime } from "./timeFormats";

/** The handle's name, which says what moving it changes. */
export function handleLabel(ctx: Pick<DragContext, "edge" | "entry" | "around" | "shared">): string {
  const pair = sharedPair(ctx);
  if (pair) return `Move the boundary between ${pair[0]} and ${pair[1]}`;
  return `Move the ${ctx.edge === "top" ? "end" : "start"} of ${ctx.entry.entry.activity_name}`;
}

/** The handle's value as words: "Boundary between Cooking and Reading, 3:55 PM". */
export function handleValueText(ctx: Pick<DragContext, "edge" | "entry" | "around" | "shared">, time: number): string {
  // Seconds only when the boundary has some, so a whole minute reads as people say it.
  const clock = clockTime(time, Math.floor(time / 1000) % 60 !== 0);
  const pair = sharedPair(ctx);
  if (pair) return `Boundary between ${pair[0]} and ${pair[1]}, ${clock}`;
  return `${ctx.edge === "top" ? "End" : "Start"} of ${ctx.entry.entry.activity_name}, ${clock}`;
}

// The two activities of a shared boundary, the earlier first.
function sharedPair(ctx: Pick<DragContext, "edge" | "entry" | "around" | "shared">): [string, string] | null {
  if (!ctx.shared) return null;
  const other = ctx.edge === "top" ? ctx.around.above : ctx.around.below;
  if (!other) return null;
  const [earlier, later] = ctx.edge === "top" ? [ctx.entry, other] : [other, ctx.entry];
  return [earlier.entry.activity_name, later.entry.activity_name];
}
