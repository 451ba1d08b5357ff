// The running version and the rules of the desktop update check.

export const CURRENT_VERSION = "2.1.0";

/**
 * Compares dotted numeric versions; missing parts count as 0. A part that is not a
 * number makes the two count as equal, so a malformed answer never offers an update.
 */
export function compareVersions(a: string, b: string): number {
  const left = a.split(".");
  const right = b.split(".");
  const length = Math.max(left.length, right.length);
  const parse = (part: string | undefined) => (part === undefined ? 0 : /^\d+$/.test(part.trim()) ? Number(part) : NaN);
  for (let i = 0; i < length; i++) {
    const x = parse(left[i]);
    const y = parse(right[i]);
    if (Number.isNaN(x) || Number.isNaN(y)) return 0;
    if (x !== y) return x > y ? 1 : -1;
  }
  return 0;
}

export type PlatformKey = "macos" | "linux" | "windows";

export function platformKey(userAgent: string): PlatformKey {
  const ua = userAgent.toLowerCase();
  if (ua.includes("mac")) return "macos";
  if (ua.includes("linux")) return "linux";
  return "windows";
}

export interface UpdateInfo {
  latestVersion: string;
  downloadUrl: string;
  updateAvailable: boolean;
}

/** Reads a `desktop-version/` answer for this platform; none when the platform has no entry. */
export function readVersionAnswer(answer: unknown, userAgent: string): UpdateInfo | undefined {
  if (!answer || typeof answer !== "object") return undefined;
  const entry = (answer as Record<string, unknown>)[platformKey(userAgent)];
  if (!entry || typeof entry !== "object") return undefined;
  const { version, download_url } = entry as { version?: unknown; download_url?: unknown };
  if (typeof version !== "string") return undefined;
  return {
    latestVersion: version,
    downloadUrl: typeof download_url === "string" ? download_url : "",
    updateAvailable: compareVersions(version, CURRENT_VERSION) > 0,
  };
}
