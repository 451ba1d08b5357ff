// One polite live region for the whole page, made once and kept. WebKitGTK tells the screen reader
// only when a live region gains a child: a region made together with its text, or whose text is
// replaced in place, stays silent there (Chromium speaks all three). So the region is made before
// anything is said, and each announcement is a new child that replaces the one before.

let region: HTMLElement | null = null;

/** The page's announcement region, made on first call; call it early, before anything is said. */
export function mountAnnouncer(): HTMLElement {
  if (region?.isConnected) return region;
  region = document.createElement("div");
  region.setAttribute("role", "status");
  region.setAttribute("aria-live", "polite");
  region.setAttribute("aria-atomic", "true");
  region.setAttribute("data-slot", "announcer");
  // Visually hidden but rendered: a region under display:none is not in the tree at all.
  region.style.cssText =
    "position:absolute;width:1px;height:1px;margin:-1px;padding:0;overflow:hidden;clip:rect(0 0 0 0);white-space:nowrap;border:0";
  document.body.appendChild(region);
  return region;
}

/** Says `text` once, politely. */
export function announce(text: string): void {
  const fresh = !region?.isConnected;
  const target = mountAnnouncer();
  const say = () => {
    const line = document.createElement("p");
    line.textContent = text;
    target.replaceChildren(line);
  };
  // A region made just now is not yet known to the screen reader; give it a moment to be read.
  if (fresh) setTimeout(say, 150);
  else say();
}
