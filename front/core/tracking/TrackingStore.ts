// The one running entry every screen shares, kept in step with the service by requests, live
// messages, a 15-second poll while the page is shown and a re-read when it is shown again, with the
// offline journal as fallback.
// Plain state and methods; the provider only feeds it the session and connectivity.
import { apiClient, type ApiClient } from "../api/ApiClient";
import { errorMessage, isSessionExpiredError } from "../api/errors";
import type { TimeEntry } from "../api/types";
import { dataCache, type DataCache } from "../cache/DataCache";
import { trackingEffect, type TrackingSlice } from "../live/effects";
import type { LiveMessage } from "../live/messages";
import { syncStatus } from "../offline/SyncStatus";
import { entryFromMirror, offlineTracking, type OfflineTracking } from "../offline/tracking";
import { Listeners } from "../stores/storage";
import { localDateString } from "../time/dates";
import { afterNextPaint } from "./nextPaint";
import { incrementTrackingCount } from "./nudgeCounter";
import { acceptsResultFor, activitySnapshot, entryChanged, provisionalEntry } from "./provisional";

export const POLL_MS = 15_000;
export const CONFIRM_DELAY_MS = 500;

export type PomodoroMessageHandler = (message: LiveMessage) => void;
export type TapFeel = "medium" | "success";

export interface TrackingStoreDeps {
  api?: Pick<ApiClient, "getCurrentTracking" | "deleteTimeEntry">;
  offline?: Pick<
    OfflineTracking,
    "trackStart" | "trackSwitch" | "trackStop" | "readMirror" | "mirrorCurrentEntry" | "syncOfflineJournal"
  >;
  cache?: Pick<
    DataCache,
    | "getState"
    | "addTrackedTimeToActivity"
    | "invalidateDateCache"
    | "fetchActivities"
    | "fetchAreas"
    | "fetchTilePositions"
    | "fetchTimeEntriesByDate"
  >;
  /** Resolves once the provisional entry has been painted. */
  afterPaint?: () => Promise<void>;
  /** The touch feedback of a tap (the UI kit's haptics). */
  feel?: (kind: TapFeel) => void;
  countTracking?: (userId: number | null) => void;
  refreshPending?: (userId: number) => void;
  doc?: Document;
}

const SIGNED_OUT: TrackingSlice = { currentEntry: null, isLoading: false, error: null };

export class TrackingStore {
  private state: TrackingSlice = SIGNED_OUT;
  private readonly listeners = new Listeners();
  private userId: number | null = null;
  private online = false;
  private loadDone = false;
  // Late answers of an older session are dropped.
  private session = 0;
  private syncGeneration = 0;
  // While an operation runs its local path reads the mirror first; the final state is mirrored after.
  private mirrorHold = 0;
  // The entry an offline start returned; the journal already mirrors it as a local segment.
  private locallyMirrored: TimeEntry | null = null;
  private pomodoroHandler: PomodoroMessageHandler | null = null;
  private poll: ReturnType<typeof setInterval> | null = null;
  private readonly confirmations = new Set<ReturnType<typeof setTimeout>>();
  private readonly api: NonNullable<TrackingStoreDeps["api"]>;
  private readonly offline: NonNullable<TrackingStoreDeps["offline"]>;
  private readonly cache: NonNullable<TrackingStoreDeps["cache"]>;
  private readonly afterPaint: () => Promise<void>;
  private readonly feel: (kind: TapFeel) => void;
  private readonly countTracking: (userId: number | null) => void;
  private readonly refreshPending: (userId: number) => void;
  private readonly doc: Document;

  constructor(deps: TrackingStoreDeps = {}) {
    this.api = deps.api ?? apiClient;
    this.offline = deps.offline ?? offlineTracking;
    this.cache = deps.cache ?? dataCache;
    this.afterPaint = deps.afterPaint ?? afterNextPaint;
    this.feel = deps.feel ?? (() => undefined);
    this.countTracking = deps.countTracking ?? incrementTrackingCount;
    this.refreshPending = deps.refreshPending ?? ((userId) => void syncStatus.refreshPending(userId));
    this.doc = deps.doc ?? document;
  }

  subscribe = this.listeners.subscribe;
  getState = (): TrackingSlice => this.state;

  private set(next: TrackingSlice): void {
    if (next === this.state) return;
    const entryMoved = next.currentEntry !== this.state.currentEntry;
    this.state = next;
    if (entryMoved) {
      this.mirror();
      this.followRunning();
    }
    this.listeners.notify();
  }

  private update(change: (s: TrackingSlice) => TrackingSlice): void {
    this.set(change(this.state));
  }

  /** The signed-in user (null when signed out) and whether the service is reachable. */
  setContext(userId: number | null, online: boolean): void {
    const userChanged = userId !== this.userId;
    const syncChanged = userChanged || online !== this.online;
    this.userId = userId;
    this.online = online;
    if (userChanged) this.load();
    if (syncChanged) this.syncJournal();
    if (userChanged && userId !== null) this.refreshPending(userId);
  }

  private load(): void {
    const generation = ++this.session;
    const userId = this.userId;
    this.doc.removeEventListener("visibilitychange", this.onVisible);
    if (userId === null) {
      this.loadDone = false;
      this.set(SIGNED_OUT);
      return;
    }
    this.doc.addEventListener("visibilitychange", this.onVisible);
    this.update((s) => ({ ...s, isLoading: true }));
    void (async () => {
      let entry: TimeEntry | null;
      try {
        entry = await this.api.getCurrentTracking();
      } catch {
        console.warn("TimeTracking: Failed to load current tracking (backend may not be running)");
        const mirror = await this.offline.readMirror(userId);
        entry = mirror ? entryFromMirror(mirror) : null;
      }
      if (generation !== this.session) return;
      this.loadDone = true;
      const before = this.state.currentEntry;
      this.set({ currentEntry: entry, isLoading: false, error: null });
      // The first load is mirrored even when it leaves the entry as it was.
      if (before === entry) this.mirror();
    })();
  }

  // Back online (and first online after sign-in): synchronise the offline journal.
  private syncJournal(): void {
    const generation = ++this.syncGeneration;
    const userId = this.userId;
    if (userId === null || !this.online) return;
    this.offline
      .syncOfflineJournal(userId)
      .then((result) => {
        if (generation !== this.syncGeneration || !result.synced) return;
        this.update((s) => ({ ...s, currentEntry: result.currentEntry }));
      })
      .catch(() => undefined);
  }

  // Mirror every change of the running entry once the first load is done.
  private mirror(): void {
    const entry = this.state.currentEntry;
    if (!this.loadDone || this.userId === null || this.mirrorHold > 0) return;
    if (entry !== null && entry === this.locallyMirrored) return;
    void this.offline.mirrorCurrentEntry(entry, this.userId);
  }

  // An offline operation has already written the journal's own mirror, which must stay as it is.
  private releaseMirror(remirror: boolean, userId: number | null): void {
    this.mirrorHold = Math.max(0, this.mirrorHold - 1);
    const entry = this.state.currentEntry;
    const journalOwnsIt = entry !== null && entry === this.locallyMirrored;
    if (remirror && this.mirrorHold === 0 && userId !== null && !journalOwnsIt) {
      void this.offline.mirrorCurrentEntry(entry, userId);
    }
  }

  // Poll while something runs and the page is shown: a hidden page reads the entry afresh when it is
  // shown again, so polling meanwhile would only keep the machine awake. Only a change in one of five
  // fields replaces the entry.
  private followRunning(): void {
    const running =
      this.userId !== null && this.state.currentEntry?.is_active === true && this.doc.visibilityState === "visible";
    if (running && this.poll === null) {
      this.poll = setInterval(() => {
        this.api
          .getCurrentTracking()
          .then((entry) =>
            this.update((s) => (entryChanged(s.currentEntry, entry) ? { ...s, currentEntry: entry } : s)),
          )
          .catch(() => undefined);
      }, POLL_MS);
    } else if (!running && this.poll !== null) {
      clearInterval(this.poll);
      this.poll = null;
    }
  }

  private onVisible = (): void => {
    this.followRunning();
    if (this.doc.visibilityState !== "visible") return;
    this.cache.fetchTimeEntriesByDate(localDateString(), true).catch(() => undefined);
    this.api
      .getCurrentTracking()
      .then((entry) => this.update((s) => ({ ...s, currentEntry: entry, error: null })))
      .catch(() => undefined);
  };

  private async startOrSwitch(kind: "start" | "switch", activityId: number): Promise<void> {
    const previous = this.state.currentEntry;
    const userId = this.userId;
    const snapshot = activitySnapshot(this.cache.getState().activities, activityId);
    const generation = this.session;
    let recordedOffline = false;
    this.mirrorHold++;
    this.update((s) => ({ ...s, currentEntry: provisionalEntry(activityId, snapshot), isLoading: false, error: null }));
    this.feel("medium");
    try {
      // The provisional entry is painted first; the request or journal write follows it.
      await this.afterPaint();
      const op = kind === "start" ? this.offline.trackStart : this.offline.trackSwitch;
      const result = await op(activityId, snapshot, userId);
      recordedOffline = result.offline;
      if (result.offline) this.locallyMirrored = result.entry;
      this.countTracking(userId);
      if (generation !== this.session) return;
      this.update((s) => (acceptsResultFor(s.currentEntry, activityId) ? { ...s, currentEntry: result.entry } : s));
      if (!result.offline) this.confirmLater(generation, activityId);
    } catch (error) {
      if (isSessionExpiredError(error)) return;
      const message =
        errorMessage(error) ?? (kind === "start" ? "Failed to start tracking" : "Failed to switch tracking");
      this.update((s) =>
        acceptsResultFor(s.currentEntry, activityId)
          ? { ...s, currentEntry: previous, isLoading: false, error: message }
          : s,
      );
      throw error;
    } finally {
      this.releaseMirror(!recordedOffline, userId);
    }
  }

  // A confirmation read shortly after the answer, unless another tap has moved on since.
  private confirmLater(generation: number, activityId: number): void {
    const timer = setTimeout(() => {
      this.confirmations.delete(timer);
      this.api
        .getCurrentTracking()
        .then((entry) => {
          if (generation !== this.session) return;
          this.update((s) => (acceptsResultFor(s.currentEntry, activityId) ? { ...s, currentEntry: entry } : s));
        })
        .catch(() => undefined);
    }, CONFIRM_DELAY_MS);
    this.confirmations.add(timer);
  }

  startTracking = (activityId: number): Promise<void> => this.startOrSwitch("start", activityId);
  switchTracking = (activityId: number): Promise<void> => this.startOrSwitch("switch", activityId);

  stopTracking = async (): Promise<void> => {
    const previous = this.state.currentEntry;
    const userId = this.userId;
    let recordedOffline = false;
    this.mirrorHold++;
    this.update((s) => ({ ...s, currentEntry: null, isLoading: false, error: null }));
    this.feel("success");
    try {
      await this.afterPaint();
      recordedOffline = (await this.offline.trackStop(userId)).offline;
    } catch (error) {
      if (isSessionExpiredError(error)) return;
      const message = errorMessage(error) ?? "Failed to stop tracking";
      this.update((s) => (s.currentEntry === null ? { ...s, currentEntry: previous, error: message } : s));
      throw error;
    } finally {
      this.releaseMirror(!recordedOffline, userId);
    }
  };

  deleteTimeEntry = async (entryId: number): Promise<void> => {
    try {
      await this.api.deleteTimeEntry(entryId);
      this.update((s) => (s.currentEntry?.id === entryId ? { ...s, currentEntry: null, error: null } : s));
    } catch (error) {
      if (isSessionExpiredError(error)) return;
      this.update((s) => ({ ...s, error: errorMessage(error) ?? "Failed to delete time entry" }));
      throw error;
    }
  };

  refreshCurrentTracking = async (): Promise<void> => {
    try {
      const entry = await this.api.getCurrentTracking();
      this.update((s) => ({ ...s, currentEntry: entry, error: null }));
    } catch (error) {
      if (isSessionExpiredError(error)) return;
      this.update((s) => ({ ...s, error: errorMessage(error) ?? "Failed to refresh tracking state" }));
      throw error;
    }
  };

  clearError = (): void => this.update((s) => ({ ...s, error: null }));

  /** The pomodoro's handler for its own messages; null unregisters. */
  setPomodoroHandler = (handler: PomodoroMessageHandler | null): void => {
    this.pomodoroHandler = handler;
  };

  /** Live messages: the effect table decides, side effects are applied once here. */
  applyLiveMessage = (message: LiveMessage): void => {
    const effect = trackingEffect(this.state, message);
    if (effect.pomodoro) {
      this.pomodoroHandler?.(message);
      return;
    }
    if (effect.unknown) {
      console.warn("TimeTracking: Unknown WebSocket message type", message);
      return;
    }
    this.set(effect.state);
    if (effect.addTracked) this.cache.addTrackedTimeToActivity(effect.addTracked.activityId, effect.addTracked.seconds);
    if (effect.refresh) {
      this.cache.invalidateDateCache();
      this.cache.fetchActivities(true).catch(() => undefined);
    }
    if (effect.catalogue) {
      this.cache.fetchAreas(true).catch(() => undefined);
      this.cache.fetchTilePositions(true).catch(() => undefined);
    }
  };

  /** Stops the timers and listeners and drops late answers; used when the owner goes away. */
  dispose(): void {
    // Forgetting the user makes a later setContext load afresh (a remount under StrictMode does).
    this.session++;
    this.syncGeneration++;
    this.userId = null;
    this.online = false;
    this.loadDone = false;
    if (this.poll !== null) clearInterval(this.poll);
    this.poll = null;
    for (const timer of this.confirmations) clearTimeout(timer);
    this.confirmations.clear();
    this.doc.removeEventListener("visibilitychange", this.onVisible);
  }
}
