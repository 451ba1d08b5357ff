import { useEffect, type ReactNode } from "react";
import { safeGet } from "@front/core/stores/storage";

export const REDUCED_ANIMATIONS_KEY = "reduced-animations";

/** Pauses looping animations while the page is hidden and applies the reduced-animations setting. */
export function PageVisibilityProvider({ children }: { children: ReactNode }) {
  useEffect(() => {
    const root = document.documentElement;
    if (safeGet(REDUCED_ANIMATIONS_KEY) === "true") root.classList.add("reduced-animations");
    const sync = () => root.classList.toggle("page-hidden", document.visibilityState === "hidden");
    sync();
    document.addEventListener("visibilitychange", sync);
    return () => document.removeEventListener("visibilitychange", sync);
  }, []);
  return <>{children}</>;
}
