// The texts of the offline status line, chosen from the connectivity and sync state.
import type { SyncStatusValue } from "./SyncStatus";

export type StatusTone = "amber" | "blue" | "green";

export interface StatusLine {
  tone: StatusTone;
  text: string;
  spinning?: boolean;
}

export const SYNCED_NOTICE_MS = 4000;

function changes(count: number): string {
  return count === 1 ? "change" : "changes";
}

/** The line above the activity list, or null when nothing is worth saying. */
export function offlineStatusLine(online: boolean, status: SyncStatusValue, now: number): StatusLine | null {
  const n = status.pending;
  if (!online) {
    return n > 0
      ? { tone: "amber", text: `Offline — ${n} ${changes(n)} saved on this device, will sync when you’re back online.` }
      : { tone: "amber", text: "Offline — tracking is saved on this device and will sync when you’re back online." };
  }
  if (status.syncing) {
    return { tone: "blue", spinning: true, text: n > 0 ? `Syncing ${n} ${changes(n)}…` : "Syncing…" };
  }
  if (status.lastSyncedCount > 0 && now - status.lastSyncedAt < SYNCED_NOTICE_MS) {
    const c = status.lastSyncedCount;
    return { tone: "green", text: `Synced ${c} ${changes(c)}.` };
  }
  return null;
}
