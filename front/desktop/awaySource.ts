// What the shell found on this desktop, for the settings page: the idle source (null where there
// is none), whether a notification-area host shows the tray icon, and whether keys are grabbed.
import { useSyncExternalStore } from "react";

export interface DesktopFacilities {
  idleSource: string | null;
  tray: boolean;
}

export type PortalState = "looking" | "absent" | "waiting" | "bound" | "refused";

export interface KeyGrabState {
  /** "portal" where the desktop's shortcut portal holds the keys, "x11" where the shell grabs
   * them, "none" where the desktop's own settings must bind the commands. */
  mode: "portal" | "x11" | "none";
  portal?: PortalState;
  /** What the portal says each shortcut's keys are, by id ("toggle", "show"). */
  triggers?: Record<string, string>;
  toggleError?: string;
  showError?: string;
}

const PORTAL_STATES: readonly PortalState[] = ["looking", "absent", "waiting", "bound", "refused"];

/** Reads the shell's answer to configure_keys (and its "keys" event); anything odd counts as none. */
export function parseKeyAnswer(payload: unknown): KeyGrabState {
  const answer = (payload && typeof payload === "object" ? payload : {}) as Record<string, unknown>;
  const text = (value: unknown) => (typeof value === "string" && value !== "" ? value : undefined);
  const mode = answer.mode === "portal" || answer.mode === "x11" ? answer.mode : "none";
  const portal = PORTAL_STATES.find((state) => state === answer.portal);
  const triggers: Record<string, string> = {};
  if (answer.triggers && typeof answer.triggers === "object")
    for (const [id, trigger] of Object.entries(answer.triggers as Record<string, unknown>))
      if (typeof trigger === "string") triggers[id] = trigger;
  return {
    mode,
    ...(portal ? { portal } : {}),
    ...(mode === "portal" ? { triggers } : {}),
    ...(text(answer.toggle_error) ? { toggleError: text(answer.toggle_error) } : {}),
    ...(text(answer.show_error) ? { showError: text(answer.show_error) } : {}),
  };
}

/** The settings page's line on which keys are in force. */
export function keysText(keys: KeyGrabState | undefined): string {
  if (!keys) return "Keys that work anywhere: looking…";
  if (keys.mode === "portal") {
    const named = (id: string, label: string) => (keys.triggers?.[id] ? `${label} (${keys.triggers[id]})` : label);
    return `Keys that work anywhere: held by the desktop's shortcut portal: ${named("toggle", "Toggle tracking")}, ${named("show", "Show Orvella")}. Change the keys in the desktop's settings.`;
  }
  if (keys.mode === "x11") {
    const portal =
      keys.portal === "refused"
        ? " The desktop's shortcut portal was refused."
        : keys.portal === "waiting"
          ? " The desktop's shortcut portal waits for you to confirm the keys."
          : "";
    return `Keys that work anywhere: grabbed by Orvella (X11).${portal}`;
  }
  if (keys.portal === "refused")
    return "The desktop's shortcut portal was refused, and this desktop lets no program grab keys: bind the commands below.";
  if (keys.portal === "waiting")
    return "The desktop's shortcut portal waits for you to confirm the keys; until then, bind the commands below.";
  if (keys.portal === "looking") return "Keys that work anywhere: looking…";
  return "This desktop offers no shortcut portal and lets no program grab keys: bind the commands below.";
}

/** One value that is unknown (undefined) until the shell answers. */
class ShellAnswer<T> {
  private current: T | undefined = undefined;
  private listeners = new Set<() => void>();

  get = (): T | undefined => this.current;

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  set(value: T): void {
    this.current = value;
    this.listeners.forEach((listener) => listener());
  }
}

export const awaySource = new ShellAnswer<DesktopFacilities>();
export const keyGrabs = new ShellAnswer<KeyGrabState>();

export function useAwaySource(): DesktopFacilities | undefined {
  return useSyncExternalStore(awaySource.subscribe, awaySource.get);
}

export function useKeyGrabs(): KeyGrabState | undefined {
  return useSyncExternalStore(keyGrabs.subscribe, keyGrabs.get);
}
