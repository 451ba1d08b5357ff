// Keeps the desktop settings on this device: the away threshold, the activities that never ask,
// and whether desktop notifications are posted.
import { useSyncExternalStore } from "react";

export interface AwaySettings {
  /** Seconds without input that count as away; 0 turns the detection off. */
  thresholdSeconds: number;
  excludedActivityIds: number[];
  /** Desktop notifications at a pomodoro phase end and on return while the window is hidden. */
  notifications: boolean;
  /** Keys grabbed on X11 (GTK's syntax, "<Ctrl><Alt>t"); "" for none. */
  toggleKey: string;
  showKey: string;
}

export const AWAY_SETTINGS_KEY = "orvella.away";
export const DEFAULT_AWAY_SETTINGS: AwaySettings = {
  thresholdSeconds: 600,
  excludedActivityIds: [],
  notifications: true,
  toggleKey: "",
  showKey: "",
};

function read(): AwaySettings {
  try {
    const stored = JSON.parse(localStorage.getItem(AWAY_SETTINGS_KEY) ?? "null") as Partial<AwaySettings> | null;
    if (!stored || typeof stored !== "object") return DEFAULT_AWAY_SETTINGS;
    const seconds = stored.thresholdSeconds;
    const ids = stored.excludedActivityIds;
    return {
      thresholdSeconds:
        typeof seconds === "number" && Number.isInteger(seconds) && seconds >= 0 && seconds <= 86_400
          ? seconds
          : DEFAULT_AWAY_SETTINGS.thresholdSeconds,
      excludedActivityIds: Array.isArray(ids) ? ids.filter((id): id is number => Number.isInteger(id)) : [],
      notifications: stored.notifications !== false,
      toggleKey: typeof stored.toggleKey === "string" ? stored.toggleKey : "",
      showKey: typeof stored.showKey === "string" ? stored.showKey : "",
    };
  } catch {
    return DEFAULT_AWAY_SETTINGS;
  }
}

class AwaySettingsStore {
  private current = read();
  private listeners = new Set<() => void>();

  get = (): AwaySettings => this.current;

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  update(change: Partial<AwaySettings>): void {
    this.current = { ...this.current, ...change };
    localStorage.setItem(AWAY_SETTINGS_KEY, JSON.stringify(this.current));
    this.listeners.forEach((listener) => listener());
  }
}

export const awaySettings = new AwaySettingsStore();

export function useAwaySettings(): AwaySettings {
  return useSyncExternalStore(awaySettings.subscribe, awaySettings.get);
}
