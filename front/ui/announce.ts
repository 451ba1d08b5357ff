// A polite announcement of what a keyboard move did. WebKitGTK passes a live region's change to
// the screen reader only when the region gains a child, so the region stays in the page and each
// announcement is a fresh child that replaces the one before.

let region: HTMLElement | null = null;

function liveRegion(): HTMLElement {
  if (region?.isConnected) return region;
  region = document.createElement("div");
  region.setAttribute("role", "status");
  region.setAttribute("aria-live", "polite");
  region.setAttribute("data-slot", "polite-announcer");
  // Clipped, not hidden: a region under display:none is not in the accessibility tree at all.
  region.className = "sr-only";
  document.body.appendChild(region);
  return region;
}

/** Makes the region ahead of time, so that the first announcement is not lost on a new region. */
export function prepareAnnouncer(): void {
  liveRegion();
}

/** Says `text` once, politely. */
export function announce(text: string): void {
  const line = document.createElement("div");
  line.textContent = text;
  liveRegion().replaceChildren(line);
}
