// The time-zone choices of the profile, grouped by region, with labels and search.

export interface TimezoneRegion {
  region: string;
  zones: string[];
}

export const TIMEZONE_REGIONS: TimezoneRegion[] = [
  {
    region: "Africa",
    zones: ["Africa/Cairo", "Africa/Casablanca", "Africa/Johannesburg", "Africa/Lagos", "Africa/Nairobi"],
  },
  {
    region: "America",
    zones: [
      "America/Anchorage",
      "America/Argentina/Buenos_Aires",
      "America/Bogota",
      "America/Chicago",
      "America/Denver",
      "America/Los_Angeles",
      "America/Mexico_City",
      "America/New_York",
      "America/Phoenix",
      "America/Santiago",
      "America/Sao_Paulo",
      "America/Toronto",
      "America/Vancouver",
    ],
  },
  {
    region: "Asia",
    zones: [
      "Asia/Almaty",
      "Asia/Baghdad",
      "Asia/Bangkok",
      "Asia/Colombo",
      "Asia/Dhaka",
      "Asia/Dubai",
      "Asia/Hong_Kong",
      "Asia/Jakarta",
      "Asia/Jerusalem",
      "Asia/Karachi",
      "Asia/Kolkata",
      "Asia/Kuwait",
      "Asia/Manila",
      "Asia/Seoul",
      "Asia/Shanghai",
      "Asia/Singapore",
      "Asia/Taipei",
      "Asia/Tehran",
      "Asia/Tokyo",
      "Asia/Vladivostok",
    ],
  },
  {
    region: "Australia",
    zones: [
      "Australia/Adelaide",
      "Australia/Brisbane",
      "Australia/Darwin",
      "Australia/Melbourne",
      "Australia/Perth",
      "Australia/Sydney",
    ],
  },
  {
    region: "Europe",
    zones: [
      "Europe/Amsterdam",
      "Europe/Athens",
      "Europe/Berlin",
      "Europe/Brussels",
      "Europe/Budapest",
      "Europe/Copenhagen",
      "Europe/Dublin",
      "Europe/Helsinki",
      "Europe/Istanbul",
      "Europe/Kiev",
      "Europe/Lisbon",
      "Europe/London",
      "Europe/Madrid",
      "Europe/Moscow",
      "Europe/Oslo",
      "Europe/Paris",
      "Europe/Prague",
      "Europe/Rome",
      "Europe/Stockholm",
      "Europe/Vienna",
      "Europe/Warsaw",
      "Europe/Zurich",
    ],
  },
  {
    region: "Pacific",
    zones: ["Pacific/Auckland", "Pacific/Fiji", "Pacific/Guam", "Pacific/Honolulu", "Pacific/Samoa"],
  },
  { region: "Other", zones: ["UTC"] },
];

export function cityOf(zone: string): string {
  const slash = zone.lastIndexOf("/");
  return (slash >= 0 ? zone.slice(slash + 1) : zone).replace(/_/g, " ");
}

/**
 * The offset written as "GMT+1" from the zone's wall clock, for engines without "shortOffset"
 * (the desktop's web view among them), or "" for an unknown zone.
 */
function computedOffsetName(zone: string, at: Date): string {
  try {
    const parts = new Intl.DateTimeFormat("en-US", {
      timeZone: zone,
      hourCycle: "h23",
      year: "numeric",
      month: "numeric",
      day: "numeric",
      hour: "numeric",
      minute: "numeric",
    }).formatToParts(at);
    const part = (type: string) => Number(parts.find((p) => p.type === type)?.value);
    const wall = Date.UTC(part("year"), part("month") - 1, part("day"), part("hour"), part("minute"));
    const minutes = Math.round((wall - Math.floor(at.getTime() / 60_000) * 60_000) / 60_000);
    if (!Number.isFinite(minutes)) return "";
    if (minutes === 0) return "GMT";
    const abs = Math.abs(minutes);
    const rest = abs % 60 ? `:${String(abs % 60).padStart(2, "0")}` : "";
    return `GMT${minutes < 0 ? "-" : "+"}${Math.floor(abs / 60)}${rest}`;
  } catch {
    return "";
  }
}

/** The zone's short UTC-offset name (such as "GMT+1") at `at`, or "" when it cannot be formed. */
export function shortOffsetName(zone: string, at: Date = new Date(), locale?: string): string {
  try {
    const parts = new Intl.DateTimeFormat(locale, { timeZone: zone, timeZoneName: "shortOffset" }).formatToParts(at);
    const name = parts.find((p) => p.type === "timeZoneName")?.value;
    if (name) return name;
  } catch {
    // An engine without "shortOffset", or an unknown zone: worked out below.
  }
  return computedOffsetName(zone, at);
}

/** "Berlin (GMT+1)"; the city alone when no offset name can be formed or it only repeats the city ("UTC"). */
export function timezoneLabel(zone: string, at?: Date, locale?: string): string {
  const city = cityOf(zone);
  const offset = shortOffsetName(zone, at, locale);
  return offset && offset !== city ? `${city} (${offset})` : city;
}

export function filterTimezones(search: string, regions: TimezoneRegion[] = TIMEZONE_REGIONS): TimezoneRegion[] {
  const text = search.toLowerCase().trim();
  if (!text) return regions;
  return regions
    .map(({ region, zones }) => {
      const regionHit = region.toLowerCase().includes(text);
      return {
        region,
        zones: regionHit ? zones : zones.filter((z) => `${z.toLowerCase()} ${cityOf(z).toLowerCase()}`.includes(text)),
      };
    })
    .filter((r) => r.zones.length > 0);
}
