import { IDBFactory } from "fake-indexeddb";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { ApiClient } from "../api/ApiClient";
import { HttpError, NetworkError } from "../api/errors";
import type { OfflineSyncRequest, TimeEntry } from "../api/types";
import { ConnectivityState } from "../stores/ConnectivityState";
import { isNetworkFailure } from "./networkFailure";
import { OfflineJournal, type ActiveSegmentMirror } from "./OfflineJournal";
import { SyncStatus } from "./SyncStatus";
import { OfflineTracking } from "./tracking";

const snapshot = (name: string) => ({ name, icon: null, icon_color: null });
const USER = 7;

function serverEntry(id: number, activityId: number, start: string): TimeEntry {
  return {
    id,
    activity_id: activityId,
    activity_name: `A${activityId}`,
    activity_icon: null,
    activity_icon_color: null,
    start_time: start,
    end_time: null,
    duration: null,
    is_active: true,
    today_start_time: null,
    created_at: start,
    updated_at: start,
  };
}

let clock: number;
let journal: OfflineJournal;
let connectivity: ConnectivityState;
let status: SyncStatus;
let api: Record<string, ReturnType<typeof vi.fn>>;
let tracking: OfflineTracking;

beforeEach(() => {
  clock = Date.parse("2025-03-10T09:00:00.000Z");
  const factory = new IDBFactory();
  journal = new OfflineJournal(() => factory);
  connectivity = new ConnectivityState(null);
  status = new SyncStatus(journal);
  api = {
    startTracking: vi.fn(),
    switchTracking: vi.fn(),
    stopTracking: vi.fn(),
    syncOffline: vi.fn(),
  };
  tracking = new OfflineTracking({
    api: api as unknown as ApiClient,
    journal,
    connectivity,
    status,
    now: () => new Date(clock),
  });
});

afterEach(() => {
  vi.unstubAllGlobals();
});

describe("online-or-offline tracking", () => {
  it("forced offline: a start sends nothing and records an open segment", async () => {
    connectivity.setForcedOffline(true);
    const result = await tracking.trackStart(1, snapshot("Work"), USER);
    expect(api.startTracking).not.toHaveBeenCalled();
    expect(result.offline).toBe(true);
    expect(result.entry).toMatchObject({
      id: -1,
      activity_id: 1,
      activity_name: "Work",
      start_time: new Date(clock).toISOString(),
    });
    const segments = await journal.getAllSegments();
    expect(segments).toHaveLength(1);
    expect(segments[0]).toMatchObject({
      activity_scoped_id: 1,
      end_time: null,
      server_id: null,
      user_id: USER,
      status: "pending",
      origin: "local",
    });
    expect(status.getSnapshot().pending).toBe(1);
    expect(await journal.getMeta("offlineSince")).toBe(new Date(clock).toISOString());
  });

  it("starting A then B within one second keeps only B's open segment", async () => {
    connectivity.setForcedOffline(true);
    await tracking.trackStart(1, snapshot("A"), USER);
    clock += 900;
    const result = await tracking.trackSwitch(2, snapshot("B"), USER);
    const segments = await journal.getAllSegments();
    expect(segments).toHaveLength(1);
    expect(segments[0]).toMatchObject({ activity_scoped_id: 2, end_time: null });
    expect(result.entry?.activity_name).toBe("B");
  });

  it("starting A, waiting, then B closes A at B's start", async () => {
    connectivity.setForcedOffline(true);
    await tracking.trackStart(1, snapshot("A"), USER);
    clock += 5000;
    await tracking.trackSwitch(2, snapshot("B"), USER);
    const segments = (await journal.getAllSegments()).sort((a, b) => a.start_time.localeCompare(b.start_time));
    expect(segments.map((s) => [s.activity_scoped_id, s.end_time])).toEqual([
      [1, new Date(clock).toISOString()],
      [2, null],
    ]);
  });

  it("a local stop continues the mirrored service entry and closes it", async () => {
    await tracking.mirrorCurrentEntry(serverEntry(55, 3, "2025-03-10T08:00:00.000Z"), USER);
    connectivity.setForcedOffline(true);
    const result = await tracking.trackStop(USER);
    expect(result).toEqual({ entry: null, offline: true });
    const [segment] = await journal.getAllSegments();
    expect(segment).toMatchObject({
      server_id: 55,
      activity_scoped_id: 3,
      start_time: "2025-03-10T08:00:00.000Z",
      end_time: new Date(clock).toISOString(),
    });
    expect(await journal.getMeta("activeSegment")).toBeUndefined();
  });

  it("a network failure marks the service unreachable and records locally; a refusal is raised", async () => {
    api.startTracking.mockRejectedValueOnce(new TypeError("Failed to fetch"));
    const result = await tracking.trackStart(1, snapshot("A"), USER);
    expect(result.offline).toBe(true);
    expect(connectivity.isOnline()).toBe(false);

    connectivity.reportServiceReachable(true);
    api.switchTracking.mockRejectedValueOnce(new HttpError("Activity is not trackable", 400, {}));
    await expect(tracking.trackSwitch(2, snapshot("B"), USER)).rejects.toThrow("Activity is not trackable");
    expect(await journal.getAllSegments()).toHaveLength(1);
  });

  it("a 503 (the service could not store it now) on switch goes to the journal like a network failure", async () => {
    api.switchTracking.mockRejectedValueOnce(new HttpError("The service is busy. Try again shortly.", 503, {}));
    const result = await tracking.trackSwitch(2, snapshot("B"), USER);
    expect(result).toMatchObject({ offline: true, entry: { id: -1, activity_id: 2 } });
    expect(connectivity.isOnline()).toBe(false);
    const segments = await journal.getAllSegments();
    expect(segments).toHaveLength(1);
    expect(segments[0]).toMatchObject({ activity_scoped_id: 2, end_time: null, status: "pending" });
  });

  it("online, the service's answer is returned as is", async () => {
    const entry = serverEntry(9, 2, "2025-03-10T09:00:00.000Z");
    api.switchTracking.mockResolvedValueOnce({ new_entry: entry });
    await expect(tracking.trackSwitch(2, snapshot("B"), USER)).resolves.toEqual({ entry, offline: false });
  });
});

describe("mirror", () => {
  it("is read only for its own user and deleted for an inactive entry", async () => {
    const entry = serverEntry(5, 1, "2025-03-10T07:00:00.000Z");
    await tracking.mirrorCurrentEntry(entry, USER);
    expect(await tracking.readMirror(8)).toBeNull();
    const mirror = (await tracking.readMirror(USER)) as ActiveSegmentMirror;
    expect(mirror).toMatchObject({ server_id: 5, origin: "server", activity_snapshot: { name: "A1" } });
    await tracking.mirrorCurrentEntry({ ...entry, is_active: false }, USER);
    expect(await tracking.readMirror(USER)).toBeNull();
  });
});

describe("syncOfflineJournal", () => {
  async function recordTwo() {
    connectivity.setForcedOffline(true);
    await tracking.trackStart(1, snapshot("A"), USER);
    clock += 60_000;
    await tracking.trackSwitch(2, snapshot("B"), USER);
    connectivity.setForcedOffline(false);
    return (await journal.getAllSegments()).sort((a, b) => a.start_time.localeCompare(b.start_time));
  }

  it("sends closed and open segments and keeps what was not applied", async () => {
    const [closed, open] = await recordTwo();
    const current = serverEntry(77, 2, open.start_time);
    api.syncOffline.mockResolvedValueOnce({ applied: [closed.client_id], current_entry: current });
    const result = await tracking.syncOfflineJournal(USER);
    expect(result).toEqual({ synced: true, currentEntry: current });
    const body = api.syncOffline.mock.calls[0][0] as OfflineSyncRequest;
    expect(body.segments).toEqual([
      {
        client_id: closed.client_id,
        server_id: null,
        activity_id: 1,
        start_time: closed.start_time,
        end_time: closed.end_time,
      },
    ]);
    expect(body.open_segment).toEqual({
      client_id: open.client_id,
      server_id: null,
      activity_id: 2,
      start_time: open.start_time,
    });
    expect(body.offline_since).toBe(closed.start_time);
    expect((await journal.getAllSegments()).map((s) => s.client_id)).toEqual([open.client_id]);
    expect(await journal.getMeta("offlineSince")).toBe(closed.start_time);
    expect(status.getSnapshot()).toMatchObject({ pending: 1, lastSyncedCount: 1, syncing: false });

    api.syncOffline.mockResolvedValueOnce({ applied: [open.client_id], current_entry: null });
    await tracking.syncOfflineJournal(USER);
    expect(api.syncOffline.mock.calls[1][0].segments).toEqual([]);
    expect(await journal.getAllSegments()).toEqual([]);
    expect(await journal.getMeta("offlineSince")).toBeUndefined();
  });

  it("sends nothing for a user whose journal holds only another user's segments", async () => {
    await recordTwo();
    const result = await tracking.syncOfflineJournal(99);
    expect(result).toEqual({ synced: false, currentEntry: null });
    expect(api.syncOffline).not.toHaveBeenCalled();
    expect(await journal.getMeta("offlineSince")).toBeDefined();
  });

  it("is single flight and leaves the journal unchanged on failure", async () => {
    await recordTwo();
    let fail!: (e: Error) => void;
    api.syncOffline.mockReturnValueOnce(new Promise((_r, reject) => (fail = reject)));
    const first = tracking.syncOfflineJournal(USER);
    await vi.waitFor(() => expect(api.syncOffline).toHaveBeenCalledTimes(1));
    expect(status.getSnapshot().syncing).toBe(true);
    await expect(tracking.syncOfflineJournal(USER)).resolves.toEqual({ synced: false, currentEntry: null });
    fail(new TypeError("Failed to fetch"));
    await expect(first).resolves.toEqual({ synced: false, currentEntry: null });
    expect(await journal.getAllSegments()).toHaveLength(2);
    expect(status.getSnapshot().syncing).toBe(false);
    expect(api.syncOffline).toHaveBeenCalledTimes(1);
  });

  // Coming back online in the moment of a tap: the sync must send the switch the tap records,
  // not the journal as it was, and then delete only what the service applied.
  it("waits for a switch still being recorded before it reads the journal", async () => {
    connectivity.setForcedOffline(true);
    await tracking.trackStart(1, snapshot("A"), USER);
    clock += 5000;
    const switching = tracking.trackSwitch(2, snapshot("B"), USER);
    connectivity.setForcedOffline(false);
    api.syncOffline.mockImplementation(async (body: OfflineSyncRequest) => ({
      applied: [...body.segments.map((s) => s.client_id), ...(body.open_segment ? [body.open_segment.client_id] : [])],
      current_entry: null,
    }));
    await tracking.syncOfflineJournal(USER);
    await switching;
    const body = api.syncOffline.mock.calls[0][0] as OfflineSyncRequest;
    const switchedAt = new Date(clock).toISOString();
    expect(body.segments.map((s) => [s.activity_id, s.end_time])).toEqual([[1, switchedAt]]);
    expect(body.open_segment).toMatchObject({ activity_id: 2, start_time: switchedAt });
    expect(await journal.getAllSegments()).toEqual([]);
  });

  it("does nothing while offline and clears offlineSince when the journal is empty", async () => {
    await journal.setMeta("offlineSince", "2025-01-01T00:00:00.000Z");
    connectivity.reportServiceReachable(false);
    await tracking.syncOfflineJournal(USER);
    expect(await journal.getMeta("offlineSince")).toBeDefined();
    connectivity.reportServiceReachable(true);
    await tracking.syncOfflineJournal(USER);
    expect(await journal.getMeta("offlineSince")).toBeUndefined();
  });
});

describe("journal without a database", () => {
  it("yields nothing and never throws", async () => {
    const broken = new OfflineJournal(() => undefined);
    await expect(broken.getAllSegments()).resolves.toEqual([]);
    await expect(broken.getMeta("x")).resolves.toBeUndefined();
    await expect(broken.setMeta("x", 1)).resolves.toBeUndefined();
  });
});

describe("isNetworkFailure", () => {
  it.each([
    [new TypeError("Failed to fetch"), true],
    [new NetworkError("Forced offline (developer settings): x/"), true],
    [new Error("Request timeout: x/"), true],
    [new Error("NetworkError when attempting to fetch resource."), true],
    [new Error("Load failed"), true],
    [new HttpError("Bad", 400), false],
    [new Error("Session expired"), false],
    [new Error("Invalid JSON response from server"), false],
  ])("%s → %s", (error, expected) => {
    expect(isNetworkFailure(error)).toBe(expected);
  });

  it("is true for anything while the device reports offline", () => {
    vi.spyOn(navigator, "onLine", "get").mockReturnValue(false);
    expect(isNetworkFailure(new HttpError("Bad", 400))).toBe(true);
  });
});
