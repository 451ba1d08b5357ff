// The one stacking order of the interface. Page surfaces (the sidebar, the tracking page's
// fullscreen layer) stay below every overlay, so a dialog, menu, tooltip or drag card opened from
// anywhere, fullscreen included, is drawn on top and takes the clicks.
import type { ReactNode } from "react";
import { createPortal } from "react-dom";

export const layer = {
  /** The desktop sidebar. */
  sidebar: "z-40",
  /** The tracking page's fullscreen layer: over the page and its sidebar, under every overlay. */
  fullscreen: "z-[45]",
  /** Dialogs and their backdrops, menus, popovers, tooltips, floating drag cards. */
  overlay: "z-50",
  /** Toasts stay readable over everything, dialogs included. */
  toast: "z-[1000]",
} as const;

/**
 * Puts a floating, fixed-position card (a drag copy, a magnifier) at the end of the document, as
 * the dialogs and menus are: inside a moved or clipped container (the fullscreen pane strip is
 * translated sideways) "fixed" would be relative to that container, not to the window.
 */
export function Floating({ children }: { children: ReactNode }) {
  return createPortal(children, document.body);
}
