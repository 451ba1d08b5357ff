// Local calendar helpers shared by the core modules.

function pad(value: number): string {
  return String(value).padStart(2, "0");
}

/** The local calendar date "yyyy-MM-dd" of an instant. */
export function localDateString(date: Date = new Date()): string {
  return `${date.getFullYear()}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}`;
}

/** Local midnight at the start of the instant's calendar day. */
export function localMidnight(date: Date): Date {
  return new Date(date.getFullYear(), date.getMonth(), date.getDate());
}

/** Current instant as an ISO string in UTC with milliseconds. */
export function nowISO(): string {
  return new Date().toISOString();
}
