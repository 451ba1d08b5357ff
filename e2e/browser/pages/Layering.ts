import type { Locator } from "playwright-core";

/**
 * Whether the middle of the element is what the window shows there: inside the window and not
 * covered by anything else. A card that lets clicks through (pointer-events: none) is hit-tested
 * as drawn, by letting it take the pointer for the moment of the test.
 */
export function isOnTop(locator: Locator): Promise<boolean> {
  return locator.evaluate((el: HTMLElement) => {
    const box = el.getBoundingClientRect();
    const x = box.left + box.width / 2;
    const y = box.top + box.height / 2;
    if (box.width === 0 || x < 0 || y < 0 || x >= window.innerWidth || y >= window.innerHeight) return false;
    const before = el.style.pointerEvents;
    el.style.pointerEvents = "auto";
    const hit = document.elementFromPoint(x, y);
    el.style.pointerEvents = before;
    return hit !== null && el.contains(hit);
  });
}
