import { IDBFactory } from "fake-indexeddb";
import { beforeEach, describe, expect, it, vi } from "vitest";
import type { ApiClient } from "../api/ApiClient";
import { HttpError, SessionExpiredError } from "../api/errors";
import type { Activity, Area } from "../api/types";
import { OfflineJournal } from "../offline/OfflineJournal";
import { ConnectivityState } from "../stores/ConnectivityState";
import { TokenStore } from "../stores/TokenStore";
import { addSecondsToActivity, DataCache, FRESHNESS_MS, statisticsKey } from "./DataCache";
import { makeActivity } from "../testing/activityFixture";

const activity = makeActivity;
const area = (id: number): Area => ({ id, name: `Area ${id}`, color: null });

let now: number;
let api: Record<string, ReturnType<typeof vi.fn>>;
let tokens: TokenStore;
let journal: OfflineJournal;
let connectivity: ConnectivityState;

function makeCache() {
  return new DataCache({ api: api as unknown as ApiClient, tokens, journal, connectivity, now: () => now });
}

beforeEach(() => {
  now = 1_000_000;
  const factory = new IDBFactory();
  journal = new OfflineJournal(() => factory);
  tokens = new TokenStore();
  tokens.setTokens("tok", "ref");
  tokens.setUser({ id: 7, email: "a@b.c", timezone: "UTC" });
  connectivity = new ConnectivityState(null);
  api = {
    listActivities: vi.fn(async () => [activity(1)]),
    listAreas: vi.fn(async () => [area(1), area(2), area(3)]),
    getTilePositions: vi.fn(async () => []),
    getStatistics: vi.fn(async () => ({ period: { start: "", end: "" }, total_minutes: 0, items: [] })),
    reorderArea: vi.fn(),
    saveTilePositions: vi.fn(async (list: unknown) => list),
    getActivitiesByDate: vi.fn(async () => [activity(1)]),
    deleteActivity: vi.fn(async () => undefined),
  };
});

describe("catalogue loads", () => {
  it("serves activities from memory within five minutes; a forced load always asks", async () => {
    const cache = makeCache();
    await cache.fetchActivities();
    await cache.fetchActivities();
    expect(api.listActivities).toHaveBeenCalledTimes(1);
    await cache.fetchActivities(true);
    expect(api.listActivities).toHaveBeenCalledTimes(2);
    now += FRESHNESS_MS;
    await cache.fetchActivities();
    expect(api.listActivities).toHaveBeenCalledTimes(3);
  });

  it("asks again for an empty catalogue but not for an empty tile layout", async () => {
    api.listActivities.mockResolvedValue([]);
    const cache = makeCache();
    await cache.fetchActivities();
    await cache.fetchActivities();
    expect(api.listActivities).toHaveBeenCalledTimes(2);
    await cache.fetchTilePositions();
    await cache.fetchTilePositions();
    expect(api.getTilePositions).toHaveBeenCalledTimes(1);
  });

  it("answers what it holds without a token, and while the same load runs", async () => {
    const cache = makeCache();
    let release!: (v: Activity[]) => void;
    api.listActivities.mockReturnValueOnce(new Promise((r) => (release = r)));
    const first = cache.fetchActivities();
    await expect(cache.fetchActivities(true)).resolves.toEqual([]);
    release([activity(4)]);
    await expect(first).resolves.toEqual([activity(4)]);
    tokens.clearTokens();
    await expect(cache.fetchActivities(true)).resolves.toEqual([activity(4)]);
    expect(api.listActivities).toHaveBeenCalledTimes(1);
  });

  it("offline with a device copy from an earlier session shows it and still answers it when the load fails", async () => {
    await makeCache().fetchActivities();
    const cache = makeCache();
    await cache.hydrateFromCache();
    expect(cache.getState().activities).toEqual([activity(1)]);
    api.listActivities.mockRejectedValueOnce(new TypeError("Failed to fetch"));
    connectivity.reportServiceReachable(false);
    await expect(cache.fetchActivities()).resolves.toEqual([activity(1)]);
    expect(api.listActivities).toHaveBeenCalledTimes(2);
  });

  it("ignores a device copy saved for another user", async () => {
    await makeCache().fetchAreas();
    tokens.setUser({ id: 8, email: "x@y.z", timezone: "UTC" });
    const cache = makeCache();
    await cache.hydrateFromCache();
    expect(cache.getState().areas).toEqual([]);
  });

  it("raises a failure while online and answers empty on session expiry", async () => {
    const cache = makeCache();
    api.listAreas.mockRejectedValueOnce(new HttpError("Server error", 500));
    await expect(cache.fetchAreas()).rejects.toThrow("Server error");
    api.listAreas.mockRejectedValueOnce(new SessionExpiredError());
    await expect(cache.fetchAreas()).resolves.toEqual([]);
    expect(cache.getState().isLoadingAreas).toBe(false);
  });
});

describe("statistics", () => {
  it("answers none without a request for a custom period with only a start", async () => {
    const cache = makeCache();
    await expect(
      cache.fetchStatistics({ groupBy: "activity", periodType: "custom", startDate: "2025-01-01" }),
    ).resolves.toBeNull();
    expect(api.getStatistics).not.toHaveBeenCalled();
  });

  it("shares one entry between calls that differ only in the week start day", async () => {
    const cache = makeCache();
    await cache.fetchStatistics({ groupBy: "activity", periodType: "week", date: "2025-03-10", weekStartDay: 0 });
    await cache.fetchStatistics({ groupBy: "activity", periodType: "week", date: "2025-03-10", weekStartDay: 1 });
    expect(api.getStatistics).toHaveBeenCalledTimes(1);
    expect(statisticsKey({ groupBy: "area", periodType: "day" })).toBe("area-day----");
  });
});

describe("changes", () => {
  it("reordering areas while the service is unreachable puts the previous order back", async () => {
    const cache = makeCache();
    await cache.fetchAreas();
    api.reorderArea.mockRejectedValueOnce(new TypeError("Failed to fetch"));
    const pending = cache.reorderArea(3, 0);
    expect(cache.getState().areas.map((a) => a.id)).toEqual([3, 1, 2]);
    await expect(pending).rejects.toThrow("Failed to fetch");
    expect(cache.getState().areas.map((a) => a.id)).toEqual([1, 2, 3]);
  });

  it("saveTilePositions sends one position per activity, the later one in the earlier place", async () => {
    const cache = makeCache();
    await cache.saveTilePositions([
      { activityId: 1, col: 0, row: 0 },
      { activityId: 2, col: 1, row: 0 },
      { activityId: 1, col: 5, row: 3 },
    ]);
    expect(api.saveTilePositions).toHaveBeenCalledWith([
      { activityId: 1, col: 5, row: 3 },
      { activityId: 2, col: 1, row: 0 },
    ]);
  });

  it("deleting an activity empties the period, entry and statistics caches", async () => {
    const cache = makeCache();
    await cache.fetchActivities();
    await cache.fetchActivitiesByDate("2025-03-10");
    await cache.fetchStatistics({ groupBy: "activity", periodType: "day", date: "2025-03-10" });
    await cache.deleteActivity(1, "soft");
    const s = cache.getState();
    expect(s.activities).toEqual([]);
    expect(s.activitiesByDate).toEqual({});
    expect(s.statisticsCache).toEqual({});
    expect(api.deleteActivity).toHaveBeenCalledWith(1, "soft");
  });

  it("invalidateDateCache keeps showing the lists but reloads them on next use", async () => {
    const cache = makeCache();
    await cache.fetchActivitiesByDate("2025-03-10");
    cache.invalidateDateCache();
    expect(cache.getState().activitiesByDate["2025-03-10"]).toHaveLength(1);
    await cache.fetchActivitiesByDate("2025-03-10");
    expect(api.getActivitiesByDate).toHaveBeenCalledTimes(2);
  });
});

describe("today's tracked time", () => {
  it.each([
    [undefined, 600, { hours: 0, minutes: 10, seconds: 0 }],
    [{ hours: 1, minutes: 59, seconds: 30 }, 45, { hours: 2, minutes: 0, seconds: 15 }],
    [{ hours: 0, minutes: 0, seconds: 10 }, -100, { hours: 0, minutes: 0, seconds: 0 }],
  ])("%j + %i s", (start, seconds, expected) => {
    expect(addSecondsToActivity(activity(1, { todayTrackedTime: start }), seconds).todayTrackedTime).toEqual(expected);
  });
});
