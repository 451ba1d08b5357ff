// The running-time text of tiles: a clock, so always "h:mm:ss" (lists write totals as "7m 15s").
export { formatRunningClock as formatShortClock } from "@front/core/time/durations";
