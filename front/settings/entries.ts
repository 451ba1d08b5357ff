// The settings entries in their order, and which of them this host shows.
import {
  Bell,
  Database,
  Download,
  FolderTree,
  HelpCircle,
  Layers,
  Palette,
  Terminal,
  Timer,
  type LucideIcon,
} from "lucide-react";

export type SettingsEntryId =
  "activities" | "areas" | "pomodoro" | "notifications" | "general" | "data" | "downloads" | "help" | "developer";

export interface SettingsEntry {
  id: SettingsEntryId;
  label: string;
  description: string;
  href: string;
  icon: LucideIcon;
}

export const SETTINGS_ENTRIES: SettingsEntry[] = [
  {
    id: "activities",
    label: "Activities",
    description: "Manage your trackable activities",
    href: "/settings/activities",
    icon: FolderTree,
  },
  {
    id: "areas",
    label: "Life Areas",
    description: "Organize activities into life areas",
    href: "/settings/areas",
    icon: Layers,
  },
  { id: "pomodoro", label: "Pomodoro", description: "Focus timer and sounds", href: "/settings/pomodoro", icon: Timer },
  {
    id: "notifications",
    label: "Notifications",
    description: "Tracking notification settings",
    href: "/settings/notifications",
    icon: Bell,
  },
  {
    id: "general",
    label: "Other",
    description: "Theme and display preferences",
    href: "/settings/general",
    icon: Palette,
  },
  {
    id: "data",
    label: "Data",
    description: "Export your data or import it from other trackers",
    href: "/settings/data",
    icon: Database,
  },
  {
    id: "downloads",
    label: "Downloads",
    description: "Get the app on every platform",
    href: "/settings/downloads",
    icon: Download,
  },
  {
    id: "help",
    label: "Help & About",
    description: "Contact and version info",
    href: "/settings/help",
    icon: HelpCircle,
  },
  {
    id: "developer",
    label: "Developer",
    description: "Offline testing & diagnostics",
    href: "/settings/developer",
    icon: Terminal,
  },
];

/**
 * The entries shown: "Notifications" only on the mobile host (never here, as this front end
 * has no tracking notification), "Developer" only while developer mode is on.
 */
export function shownEntries(devMode: boolean, hasTrackingNotification = false): SettingsEntry[] {
  return SETTINGS_ENTRIES.filter((entry) => {
    if (entry.id === "notifications") return hasTrackingNotification;
    if (entry.id === "developer") return devMode;
    return true;
  });
}

export function entryForPath(pathname: string): SettingsEntry | undefined {
  return SETTINGS_ENTRIES.find((entry) => pathname === entry.href || pathname.startsWith(`${entry.href}/`));
}

/** The frame switches from the list to tabs at this window width. */
export const WIDE_SETTINGS_PX = 1024;
