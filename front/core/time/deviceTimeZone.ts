// The device's time-zone name as sent at sign-in and compared with the profile's zone.

const OFFSET_NAME = /^([+-])(\d{1,2})(?::?(\d{2}))?$/;

/** Maps a reported zone name to the one the service is given; pure so it can be tested. */
export function normalizeTimeZoneName(name: string | undefined | null): string {
  if (!name) return "UTC";
  const match = OFFSET_NAME.exec(name);
  if (!match) return name;
  const [, sign, hoursText, minutesText] = match;
  const hours = Number(hoursText);
  const minutes = minutesText ? Number(minutesText) : 0;
  if (minutes !== 0 || hours === 0) return "UTC";
  if ((sign === "+" && hours > 14) || (sign === "-" && hours > 12)) return "UTC";
  // Etc zones count the other way round: +05 is Etc/GMT-5.
  return `Etc/GMT${sign === "+" ? "-" : "+"}${hours}`;
}

export function deviceTimeZone(): string {
  try {
    return normalizeTimeZoneName(Intl.DateTimeFormat().resolvedOptions().timeZone);
  } catch {
    return "UTC";
  }
}
