import { describe, expect, it } from "vitest";
import type { SensorContext, UniqueIdentifier } from "@dnd-kit/core";
import { listKeyboardCoordinates, reorderAnnouncements } from "./reorderKeys";

// Three cards in one column, 100 px apart: the case where moving up used to do nothing.
const items = [11, 12, 13];
const rects = new Map(items.map((id, i) => [id, { left: 10, top: 100 * i, width: 300, height: 80 }]));
const context = (over: UniqueIdentifier | null) =>
  ({
    active: { id: 12 },
    over: over === null ? null : { id: over },
    droppableRects: rects,
    droppableContainers: new Map([[12, { data: { current: { sortable: { items } } } }]]),
  }) as unknown as SensorContext;

function press(code: string, over: UniqueIdentifier | null) {
  const event = new KeyboardEvent("keydown", { code, cancelable: true });
  const to = listKeyboardCoordinates(event, {
    active: 12,
    currentCoordinates: { x: 10, y: 100 },
    context: context(over),
  });
  return { to, handled: event.defaultPrevented };
}

describe("moving an area card by keyboard", () => {
  it.each([
    { key: "ArrowUp", over: 12, to: { x: 10, y: 0 } },
    { key: "ArrowLeft", over: 12, to: { x: 10, y: 0 } },
    { key: "ArrowDown", over: 12, to: { x: 10, y: 200 } },
    { key: "ArrowRight", over: null, to: { x: 10, y: 200 } },
    // From the place it is over, not the one it was lifted from.
    { key: "ArrowDown", over: 11, to: { x: 10, y: 100 } },
    { key: "ArrowUp", over: 11, to: undefined },
    { key: "ArrowDown", over: 13, to: undefined },
  ])("$key over $over goes to $to", ({ key, over, to }) => {
    expect(press(key, over)).toEqual({ to, handled: true });
  });

  it("leaves other keys to the sensor", () => {
    expect(press("Space", 12)).toEqual({ to: undefined, handled: false });
  });

  it("says each step with the areas' names", () => {
    const said: string[] = [];
    const names: Record<number, string> = { 11: "Sleep", 12: "Work", 13: "Exercise" };
    const a = reorderAnnouncements(
      (id) => names[Number(id)],
      () => items,
      (t) => said.push(t),
    );
    const active = { id: 12 } as never;
    a.onDragStart({ active });
    a.onDragOver({ active, over: { id: 12 } as never });
    a.onDragOver({ active, over: { id: 11 } as never });
    a.onDragOver({ active, over: { id: 11 } as never });
    a.onDragOver({ active, over: { id: 12 } as never });
    a.onDragEnd({ active, over: { id: 11 } as never });
    a.onDragCancel({ active, over: null });
    expect(said).toEqual([
      "Picked up Work, position 2 of 3.",
      "Work moved to position 1 of 3, in place of Sleep.",
      "Work is back at position 2 of 3.",
      "Work dropped at position 1 of 3.",
      "Reorder cancelled. Work stays at position 2 of 3.",
    ]);
  });
});
