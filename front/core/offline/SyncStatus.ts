// Counts of the offline journal that the status line shows: pending, syncing, last synced.
import { useSyncExternalStore } from "react";
import { Listeners } from "../stores/storage";
import { offlineJournal, type OfflineJournal } from "./OfflineJournal";

export interface SyncStatusValue {
  pending: number;
  syncing: boolean;
  lastSyncedCount: number;
  lastSyncedAt: number;
}

export class SyncStatus {
  private value: SyncStatusValue = { pending: 0, syncing: false, lastSyncedCount: 0, lastSyncedAt: 0 };
  private listeners = new Listeners();

  constructor(private readonly journal: OfflineJournal = offlineJournal) {}

  subscribe = this.listeners.subscribe;
  getSnapshot = (): SyncStatusValue => this.value;

  private update(patch: Partial<SyncStatusValue>): void {
    const next = { ...this.value, ...patch };
    const changed = (Object.keys(next) as (keyof SyncStatusValue)[]).some((k) => next[k] !== this.value[k]);
    if (!changed) return;
    this.value = next;
    this.listeners.notify();
  }

  setSyncing(syncing: boolean): void {
    this.update({ syncing });
  }

  markSynced(count: number, at: number): void {
    this.update({ lastSyncedCount: count, lastSyncedAt: at, syncing: false });
  }

  async refreshPending(userId: number | null): Promise<void> {
    try {
      const segments = await this.journal.getPendingSegments();
      this.update({ pending: segments.filter((s) => s.user_id === userId).length });
    } catch {
      // The count is informative only.
    }
  }
}

export const syncStatus = new SyncStatus();

export function useSyncStatus(): SyncStatusValue {
  return useSyncExternalStore(syncStatus.subscribe, syncStatus.getSnapshot);
}
