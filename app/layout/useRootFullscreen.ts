import { useSyncExternalStore } from "react";

function subscribe(onChange: () => void): () => void {
  const observer = new MutationObserver(onChange);
  observer.observe(document.documentElement, { attributes: true, attributeFilter: ["data-fullscreen"] });
  return () => observer.disconnect();
}

/** True while the tracking page's fullscreen mode marks the root element. */
export function useRootFullscreen(): boolean {
  return useSyncExternalStore(subscribe, () => document.documentElement.getAttribute("data-fullscreen") === "true");
}
