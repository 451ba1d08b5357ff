// Reading the token out of verification and reset links, and judging the service's answer.

/** The first path segment after `prefix` ("/verify-email/"), percent-decoded, or the fallback. */
export function tokenFromPath(pathname: string, prefix: string, fallback = ""): string {
  const at = pathname.indexOf(prefix);
  if (at >= 0) {
    const segment = pathname.slice(at + prefix.length).split("/")[0];
    if (segment) {
      try {
        return decodeURIComponent(segment);
      } catch {
        return segment;
      }
    }
  }
  return fallback;
}

export function isVerifiedMessage(message: unknown): boolean {
  if (typeof message !== "string") return false;
  const lower = message.toLowerCase();
  return lower.includes("success") || lower.includes("verified");
}
