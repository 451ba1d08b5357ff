// The first day of the week (0 = Sunday … 6 = Saturday) from the device language.

interface WeekInfo {
  firstDay?: number;
}

export function weekStartDayFor(language: string | undefined | null): number {
  try {
    const locale = new Intl.Locale(language || "en") as Intl.Locale & {
      getWeekInfo?: () => WeekInfo;
      weekInfo?: WeekInfo;
    };
    const info = typeof locale.getWeekInfo === "function" ? locale.getWeekInfo() : locale.weekInfo;
    if (!info || typeof info.firstDay !== "number") return 1;
    return info.firstDay % 7;
  } catch {
    return 1;
  }
}

export function weekStartDay(): number {
  return weekStartDayFor(typeof navigator !== "undefined" ? navigator.language : undefined);
}
