import { useEffect, type ReactNode } from "react";
import { isDesktopShell } from "@front/core/shell/bridge";
import { safeGet } from "@front/core/stores/storage";

export const REDUCED_ANIMATIONS_KEY = "reduced-animations";
export const REST_AFTER_MS = 60_000;

const INPUTS = ["pointermove", "pointerdown", "keydown", "wheel", "touchstart"];

/**
 * Rests the looping animations ("page-resting" on the root) while nobody uses the window: at once
 * when it loses the focus, and after `REST_AFTER_MS` without input; any input or the focus wakes them.
 * An app on screen all day must not keep the machine awake repainting motion nobody watches.
 */
export function followPageRest(root: HTMLElement, win: Window = window): () => void {
  let lastInput = Date.now();
  let timer: ReturnType<typeof setTimeout> | undefined;
  const rest = (on: boolean) => root.classList.toggle("page-resting", on);
  // One timer for the whole quiet spell: input only notes its time, so a moving pointer costs no timers.
  const arm = (ms: number) => {
    timer = setTimeout(() => {
      const quiet = Date.now() - lastInput;
      if (quiet >= REST_AFTER_MS) {
        timer = undefined;
        rest(true);
      } else arm(REST_AFTER_MS - quiet);
    }, ms);
  };
  const wake = () => {
    lastInput = Date.now();
    rest(false);
    if (timer === undefined) arm(REST_AFTER_MS);
  };
  const blur = () => {
    clearTimeout(timer);
    timer = undefined;
    rest(true);
  };
  for (const name of INPUTS) win.addEventListener(name, wake, { capture: true, passive: true });
  win.addEventListener("focus", wake);
  win.addEventListener("blur", blur);
  if (win.document.hasFocus()) arm(REST_AFTER_MS);
  else blur();
  return () => {
    clearTimeout(timer);
    for (const name of INPUTS) win.removeEventListener(name, wake, { capture: true });
    win.removeEventListener("focus", wake);
    win.removeEventListener("blur", blur);
    rest(false);
  };
}

/** Pauses looping animations while the page is hidden and applies the reduced-animations setting. */
export function PageVisibilityProvider({ children }: { children: ReactNode }) {
  useEffect(() => {
    const root = document.documentElement;
    if (safeGet(REDUCED_ANIMATIONS_KEY) === "true") root.classList.add("reduced-animations");
    const sync = () => root.classList.toggle("page-hidden", document.visibilityState === "hidden");
    sync();
    document.addEventListener("visibilitychange", sync);
    // Only the desktop window rests: a browser tab keeps its motion as the web has always had it.
    const stopRest = isDesktopShell() ? followPageRest(root) : undefined;
    return () => {
      document.removeEventListener("visibilitychange", sync);
      stopRest?.();
    };
  }, []);
  return <>{children}</>;
}
