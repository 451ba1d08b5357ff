// Start, switch and stop that go to the service when it is reachable and to the offline journal
// otherwise, plus the mirror of the running entry and the journal's synchronisation.
import { apiClient, type ApiClient } from "../api/ApiClient";
import type { TimeEntry } from "../api/types";
import { connectivityState, type ConnectivityState } from "../stores/ConnectivityState";
import {
  META_ACTIVE_SEGMENT,
  META_OFFLINE_SINCE,
  newClientId,
  offlineJournal,
  type ActiveSegmentMirror,
  type ActivitySnapshot,
  type OfflineJournal,
  type OfflineSegment,
} from "./OfflineJournal";
import { isNetworkFailure, isServiceUnavailable } from "./networkFailure";
import { syncStatus, type SyncStatus } from "./SyncStatus";

export interface TrackResult {
  entry: TimeEntry | null;
  offline: boolean;
}

export interface SyncResult {
  synced: boolean;
  currentEntry: TimeEntry | null;
}

/** A quick second start within this window corrects the just-started local segment. */
export const QUICK_CORRECTION_MS = 1000;

/** The entry shown while offline, made from the mirror. */
export function entryFromMirror(mirror: ActiveSegmentMirror): TimeEntry {
  return {
    id: mirror.server_id ?? -1,
    activity_id: mirror.activity_scoped_id,
    activity_name: mirror.activity_snapshot.name,
    activity_icon: mirror.activity_snapshot.icon ?? null,
    activity_icon_color: mirror.activity_snapshot.icon_color ?? null,
    start_time: mirror.start_time,
    end_time: null,
    duration: null,
    is_active: true,
    today_start_time: mirror.today_start_time ?? null,
    created_at: mirror.start_time,
    updated_at: mirror.mirrored_at,
  };
}

export interface OfflineTrackingDeps {
  api?: ApiClient;
  journal?: OfflineJournal;
  connectivity?: ConnectivityState;
  status?: SyncStatus;
  now?: () => Date;
}

export class OfflineTracking {
  private syncing = false;
  // Recording a tap and syncing take turns: a sync that read the journal while a tap was still
  // being recorded sent the old state and then deleted the segment that the tap had just closed.
  private turn: Promise<unknown> = Promise.resolve();
  private readonly api: ApiClient;
  private readonly journal: OfflineJournal;
  private readonly connectivity: ConnectivityState;
  private readonly status: SyncStatus;
  private readonly now: () => Date;

  constructor(deps: OfflineTrackingDeps = {}) {
    this.api = deps.api ?? apiClient;
    this.journal = deps.journal ?? offlineJournal;
    this.connectivity = deps.connectivity ?? connectivityState;
    this.status = deps.status ?? syncStatus;
    this.now = deps.now ?? (() => new Date());
  }

  trackStart = (activityId: number, snapshot: ActivitySnapshot, userId: number | null): Promise<TrackResult> =>
    this.online(
      async () => ({ entry: await this.api.startTracking(activityId), offline: false }),
      async () => ({ entry: await this.inTurn(() => this.localStart(activityId, snapshot, userId)), offline: true }),
    );

  trackSwitch = (activityId: number, snapshot: ActivitySnapshot, userId: number | null): Promise<TrackResult> =>
    this.online(
      async () => ({ entry: (await this.api.switchTracking(activityId))?.new_entry ?? null, offline: false }),
      async () => ({ entry: await this.inTurn(() => this.localStart(activityId, snapshot, userId)), offline: true }),
    );

  trackStop = (userId: number | null): Promise<TrackResult> =>
    this.online(
      async () => {
        await this.api.stopTracking();
        return { entry: null, offline: false };
      },
      async () => {
        await this.inTurn(() => this.localStop(userId));
        return { entry: null, offline: true };
      },
    );

  private inTurn<T>(work: () => Promise<T>): Promise<T> {
    const done = this.turn.then(work, work);
    this.turn = done.catch(() => undefined);
    return done;
  }

  private async online(remote: () => Promise<TrackResult>, local: () => Promise<TrackResult>): Promise<TrackResult> {
    if (!this.connectivity.isOnline()) return local();
    try {
      return await remote();
    } catch (error) {
      if (!isNetworkFailure(error) && !isServiceUnavailable(error)) throw error;
      this.connectivity.reportServiceReachable(false);
      return local();
    }
  }

  private async findOpenSegment(): Promise<OfflineSegment | undefined> {
    const segments = await this.journal.getAllSegments();
    return segments.find((s) => !s.end_time && s.status === "pending");
  }

  /** Turns the entry running on the service into a journal segment so its end can be recorded. */
  async ensureOpenSegment(userId: number | null): Promise<void> {
    if (await this.findOpenSegment()) return;
    const mirror = await this.readMirror(userId);
    if (!mirror) return;
    await this.journal.putSegment({
      client_id: newClientId(),
      user_id: userId,
      activity_scoped_id: mirror.activity_scoped_id,
      activity_snapshot: mirror.activity_snapshot,
      start_time: mirror.start_time,
      end_time: null,
      status: "pending",
      server_id: mirror.server_id,
      origin: "local",
    });
  }

  private async markOfflineSince(instant: string): Promise<void> {
    const since = await this.journal.getMeta<string>(META_OFFLINE_SINCE);
    if (!since) await this.journal.setMeta(META_OFFLINE_SINCE, instant);
  }

  async localStart(activityId: number, snapshot: ActivitySnapshot, userId: number | null): Promise<TimeEntry> {
    await this.ensureOpenSegment(userId);
    const now = this.now();
    const nowISO = now.toISOString();
    const open = await this.findOpenSegment();

    if (open && open.server_id === null && now.getTime() - Date.parse(open.start_time) < QUICK_CORRECTION_MS) {
      const corrected: OfflineSegment = { ...open, activity_scoped_id: activityId, activity_snapshot: snapshot };
      await this.journal.putSegment(corrected);
      const mirror = this.localMirror(userId, activityId, snapshot, open.start_time, nowISO);
      await this.journal.setMeta(META_ACTIVE_SEGMENT, mirror);
      await this.markOfflineSince(open.start_time);
      await this.status.refreshPending(userId);
      return entryFromMirror(mirror);
    }

    if (open) await this.journal.putSegment({ ...open, end_time: nowISO });
    await this.journal.putSegment({
      client_id: newClientId(),
      user_id: userId,
      activity_scoped_id: activityId,
      activity_snapshot: snapshot,
      start_time: nowISO,
      end_time: null,
      status: "pending",
      server_id: null,
      origin: "local",
    });
    await this.markOfflineSince(nowISO);
    const mirror = this.localMirror(userId, activityId, snapshot, nowISO, nowISO);
    await this.journal.setMeta(META_ACTIVE_SEGMENT, mirror);
    await this.status.refreshPending(userId);
    return entryFromMirror(mirror);
  }

  async localStop(userId: number | null): Promise<void> {
    await this.ensureOpenSegment(userId);
    const open = await this.findOpenSegment();
    const nowISO = this.now().toISOString();
    if (open) await this.journal.putSegment({ ...open, end_time: nowISO });
    await this.markOfflineSince(nowISO);
    await this.journal.deleteMeta(META_ACTIVE_SEGMENT);
    await this.status.refreshPending(userId);
  }

  private localMirror(
    userId: number | null,
    activityId: number,
    snapshot: ActivitySnapshot,
    startTime: string,
    mirroredAt: string,
  ): ActiveSegmentMirror {
    return {
      user_id: userId,
      server_id: null,
      activity_scoped_id: activityId,
      activity_snapshot: snapshot,
      start_time: startTime,
      today_start_time: null,
      origin: "local",
      mirrored_at: mirroredAt,
    };
  }

  /** Keeps a copy of the running entry so the tracker can show and end it without the service. */
  async mirrorCurrentEntry(entry: TimeEntry | null, userId: number | null): Promise<void> {
    try {
      if (!entry || !entry.is_active) {
        await this.journal.deleteMeta(META_ACTIVE_SEGMENT);
        return;
      }
      const mirror: ActiveSegmentMirror = {
        user_id: userId,
        server_id: entry.id,
        activity_scoped_id: entry.activity_id,
        activity_snapshot: {
          name: entry.activity_name,
          icon: entry.activity_icon ?? null,
          icon_color: entry.activity_icon_color ?? null,
        },
        start_time: entry.start_time,
        today_start_time: entry.today_start_time ?? null,
        origin: "server",
        mirrored_at: this.now().toISOString(),
      };
      await this.journal.setMeta(META_ACTIVE_SEGMENT, mirror);
    } catch {
      // The mirror is a fallback; losing one write only loses that fallback.
    }
  }

  async readMirror(userId: number | null): Promise<ActiveSegmentMirror | null> {
    const mirror = await this.journal.getMeta<ActiveSegmentMirror>(META_ACTIVE_SEGMENT);
    return mirror && mirror.user_id === userId ? mirror : null;
  }

  /** Sends this user's pending segments; keeps whatever the service did not apply. */
  async syncOfflineJournal(userId: number | null): Promise<SyncResult> {
    const notSynced: SyncResult = { synced: false, currentEntry: null };
    if (this.syncing || !this.connectivity.isOnline()) return notSynced;
    this.syncing = true;
    return this.inTurn(() => this.sendJournal(userId)).finally(() => {
      this.syncing = false;
      this.status.setSyncing(false);
    });
  }

  private async sendJournal(userId: number | null): Promise<SyncResult> {
    const notSynced: SyncResult = { synced: false, currentEntry: null };
    const pending = await this.journal.getPendingSegments();
    const mine = pending.filter((s) => s.user_id === userId);
    if (mine.length === 0) {
      if (pending.length === 0) await this.journal.deleteMeta(META_OFFLINE_SINCE);
      await this.status.refreshPending(userId);
      return notSynced;
    }
    this.status.setSyncing(true);
    const open = mine.find((s) => !s.end_time) ?? null;
    const closed = mine.filter((s) => s !== open);
    const offlineSince = (await this.journal.getMeta<string>(META_OFFLINE_SINCE)) ?? null;
    const offlineUntil = this.now().toISOString();
    const clientNow = this.now().toISOString();
    let answer;
    try {
      answer = await this.api.syncOffline({
        segments: closed.map((s) => ({
          client_id: s.client_id,
          server_id: s.server_id,
          activity_id: s.activity_scoped_id,
          start_time: s.start_time,
          end_time: s.end_time as string,
        })),
        open_segment: open
          ? {
              client_id: open.client_id,
              server_id: open.server_id,
              activity_id: open.activity_scoped_id,
              start_time: open.start_time,
            }
          : null,
        offline_since: offlineSince,
        offline_until: offlineUntil,
        client_now: clientNow,
      });
    } catch {
      return notSynced;
    }
    const applied = new Set(Array.isArray(answer?.applied) ? answer.applied : []);
    let count = 0;
    for (const segment of mine) {
      if (!applied.has(segment.client_id)) continue;
      await this.journal.deleteSegment(segment.client_id);
      count++;
    }
    if (count === mine.length) await this.journal.deleteMeta(META_OFFLINE_SINCE);
    this.status.markSynced(count, Date.now());
    await this.status.refreshPending(userId);
    return { synced: true, currentEntry: answer?.current_entry ?? null };
  }
}

/** The page's online-or-offline tracking operations. */
export const offlineTracking = new OfflineTracking();

export const trackStart = offlineTracking.trackStart;
export const trackSwitch = offlineTracking.trackSwitch;
export const trackStop = offlineTracking.trackStop;
export const syncOfflineJournal = (userId: number | null) => offlineTracking.syncOfflineJournal(userId);
export const mirrorCurrentEntry = (entry: TimeEntry | null, userId: number | null) =>
  offlineTracking.mirrorCurrentEntry(entry, userId);
export const readMirror = (userId: number | null) => offlineTracking.readMirror(userId);
export const ensureOpenSegment = (userId: number | null) => offlineTracking.ensureOpenSegment(userId);
