// The calendar and arithmetic rules shared by the statistics, goal and history screens.
//
// calendar         parseLocalDate, localDateString, addDays, addMonths (clamped), daysInMonth,
//                  startOfWeek, dayDifference, daysWindow (a day's real [start, end) instants)
//                  isoWeekNumber
// periodKinds      PeriodKind, PERIOD_KINDS, PERIOD_KIND_INFO (labels), periodBounds, periodWindow,
//                  stepPeriod, isCurrentPeriod, quarterOf
// enumerations     daysOfWeek, daysOfMonth, weeksOfMonth (Monday-started), monthsOfYear, weeksOfYear
// durations        formatCompactDuration, formatGoalDuration, formatSecondsDuration,
//                  formatFractionalMinutes, formatDayTotal, formatRunningClock
// dateFormats      formatTimeOfDay … formatYear, formatDateRange, formatWeekRange, periodHeader,
//                  deviceLanguage
// entryDuration    entryDurationSec (clipped to a window), groupByActivity, anyRunning
// activityTree     buildActivityTree, flattenTree, ownTimeNote, colorFromAreas
// availableMinutes availableMinutes, shareOfAvailable
// groupModes       readGroupMode / writeGroupMode for "weekly-group-mode", "monthly-group-mode", "yearly-group-mode"
// timeZone         deviceTimeZone (DeviceTimeZone), weekStartDay
//
// The bar that steps through periods is a component: `PeriodNavigator` in
// @front/statistics/navigator/PeriodNavigator (with `SegmentedControl` beside it).
export * from "@front/core/time/calendar";
export * from "@front/core/time/periodKinds";
export * from "./enumerations";
export * from "@front/core/time/durations";
export * from "@front/core/time/dateFormats";
export * from "./entryDuration";
export * from "./activityTree";
export * from "./availableMinutes";
export * from "./groupModes";
export * from "./timeZone";
