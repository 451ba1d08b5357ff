// Which kind of host the UI runs on, sent as X-Client-Type and as registration_source.
import { isDesktopShell } from "../shell/bridge";

export type HostKind = "windows" | "macos" | "linux" | "desktop" | "web";

export function hostKind(): HostKind {
  if (!isDesktopShell()) return "web";
  const agent = typeof navigator !== "undefined" ? navigator.userAgent : "";
  if (!agent) return "desktop";
  const lower = agent.toLowerCase();
  if (lower.includes("win")) return "windows";
  if (lower.includes("mac")) return "macos";
  if (lower.includes("linux")) return "linux";
  return "desktop";
}
