// The per-user count of starts and switches that the pomodoro suggestion reads.
import { safeGet, safeRemove, safeSet } from "@front/core/stores/storage";

export const NUDGE_KEY_PREFIX = "pomodoroNudge.trackingCount.";
const LEGACY_NUDGE_KEY = "pomodoroNudge.trackingCount";

export function readTrackingCount(userId: number | null | undefined): number {
  if (userId === null || userId === undefined) return 0;
  const value = Number.parseInt(safeGet(NUDGE_KEY_PREFIX + userId) ?? "", 10);
  return Number.isFinite(value) ? value : 0;
}

export function incrementTrackingCount(userId: number | null | undefined): void {
  if (userId === null || userId === undefined) return;
  safeSet(NUDGE_KEY_PREFIX + userId, String(readTrackingCount(userId) + 1));
  safeRemove(LEGACY_NUDGE_KEY);
}
