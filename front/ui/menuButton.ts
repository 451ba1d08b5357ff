import { isDesktopShell } from "@front/core/shell/bridge";

/**
 * Attributes for a menu button beyond the menu's own. WebKitGTK exposes a button with aria-haspopup
 * as a combo box and drops its expanded state; inside the shell the button keeps only aria-expanded.
 */
export function menuButtonAttributes(): { "aria-haspopup"?: undefined } {
  return isDesktopShell() ? { "aria-haspopup": undefined } : {};
}
