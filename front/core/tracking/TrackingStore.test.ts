// The tap path of the tracking store without React: a scripted service whose answers the test
// releases one by one, the real offline operations and journal (in an in-memory IndexedDB).
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { ApiClient } from "../api/ApiClient";
import { HttpError } from "../api/errors";
import type { TimeEntry } from "../api/types";
import { OfflineJournal } from "../offline/OfflineJournal";
import { SyncStatus } from "../offline/SyncStatus";
import { OfflineTracking } from "../offline/tracking";
import { ConnectivityState } from "../stores/ConnectivityState";
import { makeActivity } from "../testing/activityFixture";
import { makeEntry } from "../testing/entryFixture";
import { CONFIRM_DELAY_MS, POLL_MS, TrackingStore } from "./TrackingStore";

const USER = 7;

const entry = makeEntry;

type Call = "start" | "switch" | "stop" | "current";

/** A service whose every answer waits until the test gives it. */
class ScriptedService {
  readonly calls: string[] = [];
  private waiting: Record<string, { resolve(v: unknown): void; reject(e: unknown): void }[]> = {};

  private ask<T>(call: Call, label: string): Promise<T> {
    this.calls.push(label);
    return new Promise<T>((resolve, reject) =>
      (this.waiting[call] ??= []).push({ resolve: resolve as (v: unknown) => void, reject }),
    );
  }

  startTracking = (id: number) => this.ask<TimeEntry>("start", `start ${id}`);
  switchTracking = (id: number) => this.ask<TimeEntry>("switch", `switch ${id}`).then((new_entry) => ({ new_entry }));
  stopTracking = () => this.ask<void>("stop", "stop");
  getCurrentTracking = () => this.ask<TimeEntry | null>("current", "current");
  deleteTimeEntry = async () => undefined;
  syncOffline = async () => ({ applied: [], current_entry: null });

  /** Answers the oldest open request of `call` with a value, or fails it with an error. */
  async answer(call: Call, outcome: unknown): Promise<void> {
    await vi.waitFor(() => expect(this.waiting[call]?.length ?? 0).toBeGreaterThan(0));
    const next = this.waiting[call].shift()!;
    if (outcome instanceof Error) next.reject(outcome);
    else next.resolve(outcome);
  }

  open(call: Call): number {
    return this.waiting[call]?.length ?? 0;
  }
}

let service: ScriptedService;
let journal: OfflineJournal;
let connectivity: ConnectivityState;
let store: TrackingStore;
let cache: { refreshed: number; added: [number, number][]; catalogue: string[] };

async function signedIn(running: TimeEntry | null = null): Promise<void> {
  store.setContext(USER, connectivity.isOnline());
  await service.answer("current", running);
  await vi.waitFor(() => expect(store.getState().isLoading).toBe(false));
}

/** Lets the store's awaits (and the journal's IndexedDB work) run to a resting state. */
async function settle(): Promise<void> {
  for (let i = 0; i < 5; i++) await vi.advanceTimersByTimeAsync(0);
  await new Promise((resolve) => setImmediate(resolve));
  for (let i = 0; i < 5; i++) await vi.advanceTimersByTimeAsync(0);
}

// The page's document as far as the store reads it: whether it is shown, and the event saying so.
let page: EventTarget & { visibilityState: DocumentVisibilityState };

function setShown(shown: boolean): void {
  page.visibilityState = shown ? "visible" : "hidden";
  page.dispatchEvent(new Event("visibilitychange"));
}

beforeEach(async () => {
  page = Object.assign(new EventTarget(), { visibilityState: "visible" as DocumentVisibilityState });
  vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "setInterval", "clearInterval"] });
  service = new ScriptedService();
  journal = new OfflineJournal();
  await journal.clearSegments();
  await journal.clearMeta();
  connectivity = new ConnectivityState(null);
  const status = new SyncStatus(journal);
  const api = service as unknown as ApiClient;
  cache = { refreshed: 0, added: [], catalogue: [] };
  store = new TrackingStore({
    api,
    offline: new OfflineTracking({ api, journal, connectivity, status }),
    cache: {
      getState: () => ({ activities: [makeActivity(1), makeActivity(2)] }) as never,
      addTrackedTimeToActivity: (id, seconds) => void cache.added.push([id, seconds]),
      invalidateDateCache: () => void cache.refreshed++,
      fetchActivities: async () => [],
      fetchAreas: async (force) => (cache.catalogue.push(`areas ${force}`), []),
      fetchTilePositions: async (force) => (cache.catalogue.push(`tiles ${force}`), []),
      fetchTimeEntriesByDate: async () => [],
    },
    afterPaint: () => Promise.resolve(),
    countTracking: () => undefined,
    refreshPending: () => undefined,
    doc: page as unknown as Document,
  });
});

afterEach(() => {
  store.dispose();
  vi.useRealTimers();
});

describe("TrackingStore tap path", () => {
  const shown = () => store.getState().currentEntry;
  const provisional = (activityId: number) => expect.objectContaining({ id: -1, activity_id: activityId });

  it.each<{ name: string; run(): Promise<void>; entry: unknown; calls: string[]; error?: string | null }>([
    {
      name: "a second tap while the first start is in flight wins over the first answer",
      async run() {
        const first = store.startTracking(1);
        expect(shown()).toEqual(provisional(1));
        await settle();
        const second = store.switchTracking(2);
        expect(shown()).toEqual(provisional(2));
        await service.answer("start", entry(10, 1));
        await first;
        expect(shown()).toEqual(provisional(2));
        await service.answer("switch", entry(11, 2));
        await second;
        // Both answers are confirmed; the first tap's read no longer matches what is shown.
        await vi.advanceTimersByTimeAsync(CONFIRM_DELAY_MS);
        await service.answer("current", entry(10, 1));
        await service.answer("current", entry(11, 2));
      },
      entry: expect.objectContaining({ id: 11, activity_id: 2 }),
      calls: ["current", "start 1", "switch 2", "current", "current"],
    },
    {
      name: "a live start of the same activity racing the answer is kept, and the answer agrees",
      async run() {
        const tap = store.startTracking(1);
        await settle();
        store.applyLiveMessage({ type: "tracking_started", entry: entry(10, 1) });
        expect(shown()).toMatchObject({ id: 10 });
        await service.answer("start", entry(10, 1));
        await tap;
      },
      entry: expect.objectContaining({ id: 10, activity_id: 1 }),
      calls: ["current", "start 1"],
    },
    {
      name: "a live switch to another activity racing the answer is not overwritten by the answer",
      async run() {
        const tap = store.startTracking(1);
        await settle();
        store.applyLiveMessage({ type: "tracking_switched", old_entry: null, new_entry: entry(20, 2) });
        await service.answer("start", entry(10, 1));
        await tap;
        expect(shown()).toMatchObject({ id: 20 });
        await vi.advanceTimersByTimeAsync(CONFIRM_DELAY_MS);
        await service.answer("current", entry(20, 2));
      },
      entry: expect.objectContaining({ id: 20, activity_id: 2 }),
      calls: ["current", "start 1", "current"],
    },
    {
      name: "the network failing mid-request records the start offline and keeps it shown",
      async run() {
        const tap = store.startTracking(1);
        await settle();
        await service.answer("start", new TypeError("Failed to fetch"));
        await tap;
        await settle();
        expect(connectivity.isOnline()).toBe(false);
        const open = (await journal.getPendingSegments()).filter((s) => !s.end_time);
        expect(open).toMatchObject([{ activity_scoped_id: 1, user_id: USER }]);
        // No confirmation read: the service was not reached.
        await vi.advanceTimersByTimeAsync(CONFIRM_DELAY_MS);
      },
      entry: expect.objectContaining({ activity_id: 1, is_active: true }),
      calls: ["current", "start 1"],
    },
    {
      name: "a confirmation read that disagrees replaces the answer",
      async run() {
        const tap = store.startTracking(1);
        await service.answer("start", entry(10, 1));
        await tap;
        expect(shown()).toMatchObject({ id: 10 });
        await vi.advanceTimersByTimeAsync(CONFIRM_DELAY_MS);
        await service.answer("current", entry(30, 1));
      },
      entry: expect.objectContaining({ id: 30 }),
      calls: ["current", "start 1", "current"],
    },
    {
      name: "a confirmation read saying nothing runs clears the entry",
      async run() {
        const tap = store.startTracking(1);
        await service.answer("start", entry(10, 1));
        await tap;
        await vi.advanceTimersByTimeAsync(CONFIRM_DELAY_MS);
        await service.answer("current", null);
      },
      entry: null,
      calls: ["current", "start 1", "current"],
    },
    {
      name: "a confirmation read landing after another tap is ignored",
      async run() {
        const tap = store.startTracking(1);
        await service.answer("start", entry(10, 1));
        await tap;
        await vi.advanceTimersByTimeAsync(CONFIRM_DELAY_MS);
        const next = store.switchTracking(2);
        await service.answer("current", entry(10, 1));
        await service.answer("switch", entry(11, 2));
        await next;
      },
      entry: expect.objectContaining({ id: 11, activity_id: 2 }),
      calls: ["current", "start 1", "current", "switch 2"],
    },
    {
      name: "a refused start goes back to the entry before it, with the service's message",
      async run() {
        const tap = store.startTracking(2).catch(() => undefined);
        await service.answer("start", new HttpError("Choose a trackable activity", 400));
        await tap;
      },
      entry: null,
      calls: ["current", "start 2"],
      error: "Choose a trackable activity",
    },
  ])("$name", async ({ run, entry: expected, calls, error = null }) => {
    await signedIn();
    await run();
    await settle();
    expect(shown()).toEqual(expected);
    expect(store.getState().error).toBe(error);
    expect(service.calls).toEqual(calls);
  });

  it("a stop refused while another device started keeps the other device's entry", async () => {
    await signedIn(entry(10, 1));
    const stop = store.stopTracking().catch(() => undefined);
    expect(shown()).toBeNull();
    store.applyLiveMessage({ type: "tracking_started", entry: entry(40, 2) });
    await service.answer("stop", new HttpError("Nothing to stop", 400));
    await stop;
    expect(shown()).toMatchObject({ id: 40 });
    expect(store.getState().error).toBeNull();
  });

  it("drops the answer of a tap made before signing out", async () => {
    await signedIn();
    const tap = store.startTracking(1);
    await settle();
    store.setContext(null, true);
    await service.answer("start", entry(10, 1));
    await tap;
    await settle();
    expect(store.getState()).toEqual({ currentEntry: null, isLoading: false, error: null });
  });

  it("polls only while an entry runs and takes only a change that matters", async () => {
    await signedIn(entry(10, 1));
    const held = shown();
    await vi.advanceTimersByTimeAsync(POLL_MS);
    await service.answer("current", { ...entry(10, 1), updated_at: "later" });
    await settle();
    expect(shown()).toBe(held);
    await vi.advanceTimersByTimeAsync(POLL_MS);
    await service.answer("current", null);
    await settle();
    expect(shown()).toBeNull();
    await vi.advanceTimersByTimeAsync(POLL_MS * 3);
    expect(service.open("current")).toBe(0);
  });

  it("does not poll while the page is hidden and reads the entry again when it is shown", async () => {
    await signedIn(entry(10, 1));
    setShown(false);
    await vi.advanceTimersByTimeAsync(POLL_MS * 4);
    expect(service.open("current")).toBe(0);
    setShown(true);
    // The read on being shown, then the poll from there on.
    await service.answer("current", entry(10, 1));
    await vi.advanceTimersByTimeAsync(POLL_MS);
    expect(service.open("current")).toBe(1);
  });

  it("applies live messages once: state, today's time and a refresh; pomodoro ones go to its handler", async () => {
    await signedIn(entry(10, 1));
    const pomodoro = vi.fn();
    store.setPomodoroHandler(pomodoro);
    store.applyLiveMessage({ type: "pomodoro_state", state: { active: false } });
    expect(pomodoro).toHaveBeenCalledWith({ type: "pomodoro_state", state: { active: false } });
    const finished = { ...entry(10, 1), end_time: "2026-03-02T08:30:00.000Z", is_active: false };
    store.applyLiveMessage({ type: "tracking_stopped", entry: finished });
    expect(shown()).toBeNull();
    expect(cache.refreshed).toBe(1);
    expect(cache.added).toHaveLength(1);
    expect(cache.catalogue).toEqual([]);
    // A deletion or its undo elsewhere: the whole catalogue is read again.
    store.applyLiveMessage({ type: "catalogue_changed" });
    expect(cache.refreshed).toBe(2);
    expect(cache.catalogue).toEqual(["areas true", "tiles true"]);
  });
});
