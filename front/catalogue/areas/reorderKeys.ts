// Moving an area card from the keyboard: each arrow moves it one place in the list's own order,
// whatever the grid's columns, and every step is said with the areas' names.
import type { Announcements, KeyboardCoordinateGetter, UniqueIdentifier } from "@dnd-kit/core";

const STEPS: Record<string, number> = { ArrowUp: -1, ArrowLeft: -1, ArrowDown: 1, ArrowRight: 1 };

/**
 * Puts the lifted card onto the place before or after the one it is over. The geometric default
 * looks for a card whose top lies above, which a grid of equal rows does not always offer.
 */
export const listKeyboardCoordinates: KeyboardCoordinateGetter = (event, { context }) => {
  const step = STEPS[event.code];
  if (step === undefined) return undefined;
  event.preventDefault();
  const { active, over, droppableRects, droppableContainers } = context;
  if (!active) return undefined;
  const sortable = droppableContainers.get(active.id)?.data.current?.sortable as
    { items?: UniqueIdentifier[] } | undefined;
  const items = sortable?.items ?? [];
  const from = items.indexOf(over?.id ?? active.id);
  const target = from < 0 ? undefined : items[from + step];
  const rect = target === undefined ? undefined : droppableRects.get(target);
  return rect ? { x: rect.left, y: rect.top } : undefined;
};

/**
 * What the reorder says at each step, through `say`; `order` gives the list's ids as they stand.
 * Nothing goes to the drag library's own live region, whose in-place text WebKitGTK never speaks.
 */
export function reorderAnnouncements(
  nameOf: (id: UniqueIdentifier) => string,
  order: () => UniqueIdentifier[],
  say: (text: string) => void,
): Announcements {
  const place = (id: UniqueIdentifier) => `position ${order().indexOf(id) + 1} of ${order().length}`;
  const speak = (text: string) => {
    say(text);
    return undefined;
  };
  // The library reports the card over its own place as soon as it is lifted; say only changes.
  let lastOver: UniqueIdentifier | null = null;
  return {
    onDragStart: ({ active }) => {
      lastOver = active.id;
      return speak(`Picked up ${nameOf(active.id)}, ${place(active.id)}.`);
    },
    onDragOver: ({ active, over }) => {
      if (!over || over.id === lastOver) return undefined;
      lastOver = over.id;
      if (over.id === active.id) return speak(`${nameOf(active.id)} is back at ${place(active.id)}.`);
      return speak(`${nameOf(active.id)} moved to ${place(over.id)}, in place of ${nameOf(over.id)}.`);
    },
    onDragEnd: ({ active, over }) =>
      speak(over ? `${nameOf(active.id)} dropped at ${place(over.id)}.` : `${nameOf(active.id)} put back.`),
    onDragCancel: ({ active }) => speak(`Reorder cancelled. ${nameOf(active.id)} stays at ${place(active.id)}.`),
  };
}
