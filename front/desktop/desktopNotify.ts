// Posts a desktop notification through the web view, which the shell allows for its own pages;
// a click on it brings the window back (the shell handles that). Quietly nothing elsewhere.
import { awaySettings } from "@front/desktop/awaySettings";

export function desktopNotify(title: string, body: string): void {
  if (!awaySettings.get().notifications) return;
  if (typeof Notification === "undefined" || Notification.permission !== "granted") return;
  try {
    new Notification(title, { body });
  } catch (error) {
    console.warn("The desktop notification failed:", error);
  }
}

/** "granted", "denied", "default", or null where the page has no notifications at all. */
export function notificationPermission(): NotificationPermission | null {
  return typeof Notification === "undefined" ? null : Notification.permission;
}
