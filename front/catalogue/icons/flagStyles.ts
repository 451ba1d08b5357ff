// The flag stylesheet brings one image rule per country; it is fetched only once a flag is drawn.
import { useEffect } from "react";

let requested = false;

export function loadFlagStyles(): void {
  if (requested) return;
  requested = true;
  import("./flags.css").catch((error: unknown) => {
    requested = false;
    console.error("Failed to load flag images:", error);
  });
}

export function useFlagStyles(wanted: boolean): void {
  useEffect(() => {
    if (wanted) loadFlagStyles();
  }, [wanted]);
}
