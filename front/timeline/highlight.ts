// Brings an entry into view and flashes it: a blue outline drawn inside it and a darkening, twice.

export const HIGHLIGHT_MS = 1600;
const FALLBACK_START_MS = 700;
const LATEST_START_MS = 800;

const KEYFRAMES: Keyframe[] = [
  { offset: 0, boxShadow: "inset 0 0 0 3px rgba(59, 130, 246, 0.8)", filter: "brightness(0.82)" },
  { offset: 0.35, boxShadow: "inset 0 0 0 3px rgba(59, 130, 246, 0)", filter: "brightness(1)" },
  { offset: 0.55, boxShadow: "inset 0 0 0 3px rgba(59, 130, 246, 0.6)", filter: "brightness(0.88)" },
  { offset: 1, boxShadow: "inset 0 0 0 3px rgba(59, 130, 246, 0)", filter: "brightness(1)" },
];

function flash(element: HTMLElement): void {
  element.dataset.highlighted = "true";
  const done = () => delete element.dataset.highlighted;
  if (typeof element.animate !== "function") {
    setTimeout(done, HIGHLIGHT_MS);
    return;
  }
  element.animate(KEYFRAMES, { duration: HIGHLIGHT_MS, easing: "ease-in-out" }).finished.then(done, done);
}

/** Scrolls the element to the middle of the view, then plays the highlight once scrolling ends. */
export function scrollAndHighlight(element: HTMLElement): void {
  element.scrollIntoView({ behavior: "smooth", block: "center" });
  let started = false;
  const start = () => {
    if (started) return;
    started = true;
    document.removeEventListener("scrollend", start, true);
    flash(element);
  };
  if ("onscrollend" in window) {
    document.addEventListener("scrollend", start, true);
    setTimeout(start, LATEST_START_MS);
  } else {
    setTimeout(start, FALLBACK_START_MS);
  }
}
