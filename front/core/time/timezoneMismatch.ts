// Whether the device zone and the profile zone differ enough to offer an update.

const UTC_ALIASES = new Set(["UTC", "GMT", "Etc/GMT", "Etc/UTC", "Etc/GMT+0", "Etc/GMT-0", "Etc/GMT0"]);

/** The zone's current short offset name ("GMT+1"), or null for an unknown zone. */
export function shortOffsetName(zone: string, at: Date = new Date()): string | null {
  try {
    const parts = new Intl.DateTimeFormat("en-US", { timeZone: zone, timeZoneName: "shortOffset" }).formatToParts(at);
    return parts.find((p) => p.type === "timeZoneName")?.value ?? null;
  } catch {
    return null;
  }
}

/** True when the banner should be shown for these two zones. */
export function zonesDiffer(
  deviceZone: string,
  profileZone: string | null | undefined,
  at: Date = new Date(),
): boolean {
  if (!profileZone || deviceZone === profileZone) return false;
  if (UTC_ALIASES.has(deviceZone) && UTC_ALIASES.has(profileZone)) return false;
  const a = shortOffsetName(deviceZone, at);
  const b = shortOffsetName(profileZone, at);
  if (a !== null && a === b) return false;
  return true;
}

/** "America/New_York" → "New York (GMT-5)". */
export function zoneLabel(zone: string, at: Date = new Date()): string {
  const name = (zone.split("/").pop() ?? zone).replace(/_/g, " ");
  const offset = shortOffsetName(zone, at);
  return offset ? `${name} (${offset})` : name;
}
