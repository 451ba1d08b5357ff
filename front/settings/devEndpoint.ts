// Which endpoint preset the developer page shows for a stored override.

export type EndpointMode = "production" | "local" | "manual";

export function endpointModeOf(stored: string, production: string, local: string): EndpointMode {
  const value = stored.trim() || production;
  if (value === production) return "production";
  if (value === local) return "local";
  return "manual";
}

/** An ISO instant as "yyyy-MM-dd HH:mm:ss" in UTC, for the queue list. */
export function queueTime(iso: string | null): string {
  if (!iso) return "open";
  return iso.replace("T", " ").replace(/\.\d+/, "").replace(/Z$/, "");
}
