import { IDBFactory } from "fake-indexeddb";
import { beforeEach, describe, expect, it, vi } from "vitest";
import type { ApiClient } from "../api/ApiClient";
import { HttpError, SessionExpiredError } from "../api/errors";
import type { Activity, Area } from "../api/types";
import { OfflineJournal } from "../offline/OfflineJournal";
import { ConnectivityState } from "../stores/ConnectivityState";
import { TokenStore } from "../stores/TokenStore";
import { addSecondsToActivity, DataCache, FRESHNESS_MS, REF_ACTIVITIES, statisticsKey } from "./DataCache";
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

describe("catalogue loads started at start-up", () => {
  // The first screen that asks while the early load runs gets what it would have got from its own
  // load: the list, the failure to show, or nothing on session expiry; and no second request.
  it.each([
    { outcome: "answers", settle: (ok: (v: unknown) => void) => ok([activity(4)]), screen: [activity(4)] },
    { outcome: "fails", settle: (_: unknown, no: (e: Error) => void) => no(new HttpError("Server error", 500)) },
    { outcome: "expires", settle: (_: unknown, no: (e: Error) => void) => no(new SessionExpiredError()), screen: [] },
  ])("the screen's first ask takes the early load's outcome when it $outcome", async ({ settle, screen }) => {
    let ok!: (v: unknown) => void;
    let no!: (e: Error) => void;
    api.listActivities.mockReturnValueOnce(new Promise((resolve, reject) => ((ok = resolve), (no = reject))));
    const cache = makeCache();
    cache.startCatalogue();
    expect([api.listActivities, api.listAreas, api.getTilePositions].map((f) => f.mock.calls.length)).toEqual([
      1, 1, 1,
    ]);
    const asked = cache.fetchActivities();
    settle(ok, no);
    if (screen) await expect(asked).resolves.toEqual(screen);
    else await expect(asked).rejects.toThrow("Server error");
    expect(api.listActivities).toHaveBeenCalledTimes(1);
  });

  it("takes a failure that came before the screen asked, once; after five minutes the screen asks itself", async () => {
    api.listActivities.mockRejectedValueOnce(new HttpError("Server error", 500));
    const cache = makeCache();
    cache.startCatalogue();
    await vi.waitFor(() => expect(cache.getState().isLoadingActivities).toBe(false));
    await expect(cache.fetchActivities()).rejects.toThrow("Server error");
    await expect(cache.fetchActivities()).resolves.toEqual([activity(1)]);
    expect(api.listActivities).toHaveBeenCalledTimes(2);

    const later = makeCache();
    later.startCatalogue();
    await vi.waitFor(() => expect(later.getState().isLoadingAreas).toBe(false));
    now += FRESHNESS_MS;
    await later.fetchAreas();
    expect(api.listAreas).toHaveBeenCalledTimes(3);
  });

  it("signing out drops an early load that still runs", async () => {
    api.listAreas.mockReturnValueOnce(new Promise(() => {}));
    const cache = makeCache();
    cache.startCatalogue();
    cache.clearCache();
    await expect(cache.fetchAreas()).resolves.toEqual([area(1), area(2), area(3)]);
    expect(api.listAreas).toHaveBeenCalledTimes(2);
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

// What a second ask gets, after the first was answered (or failed) and something happened between.
// The day's entries stand for every kept list and report; the recent-activities read for every
// service read a screen makes through `read`.
describe("freshness rules", () => {
  const FIRST = [1];
  const SECOND = [2];
  const subjects = [
    {
      subject: "a day's entries",
      fn: "getTimeEntriesByDate",
      ask: (c: DataCache) => c.fetchTimeEntriesByDate("2025-03-10"),
    },
    {
      subject: "a read kept for five minutes",
      fn: "getRecentActivityIds",
      ask: (c: DataCache) => c.read("getRecentActivityIds", [], FRESHNESS_MS),
    },
  ];
  const rules: {
    rule: string;
    first?: "answers" | "fails" | "still running";
    between?: (c: DataCache) => void;
    requests: number;
    second: Record<string, unknown>;
  }[] = [
    { rule: "fresh", requests: 1, second: { "a day's entries": FIRST, "a read kept for five minutes": FIRST } },
    { rule: "stale after five minutes", between: () => void (now += FRESHNESS_MS), requests: 2, second: {} },
    // A kept list answers what it holds at once; a read shares the running request.
    {
      rule: "in flight",
      first: "still running",
      requests: 1,
      second: { "a day's entries": [], "a read kept for five minutes": FIRST },
    },
    { rule: "failed", first: "fails", requests: 2, second: {} },
    { rule: "invalidated by a live message", between: (c) => c.invalidateDateCache(), requests: 2, second: {} },
    { rule: "signed out and in again", between: (c) => c.clearCache(), requests: 2, second: {} },
  ];
  const table = subjects.flatMap((s) => rules.map((r) => ({ ...s, ...r })));

  it.each(table)("$subject, $rule", async ({ subject, fn, ask, first = "answers", between, requests, second }) => {
    let answer!: (list: number[]) => void;
    let fail!: (error: Error) => void;
    api[fn] = vi
      .fn()
      .mockReturnValueOnce(new Promise((resolve, reject) => ((answer = resolve), (fail = reject))))
      .mockResolvedValue(SECOND);
    const cache = makeCache();
    const firstAsk = ask(cache);
    if (first === "answers") answer(FIRST);
    if (first === "fails") fail(new HttpError("Server error", 500));
    if (first !== "still running") await firstAsk.catch(() => undefined);
    between?.(cache);
    const secondAsk = ask(cache);
    answer(FIRST);
    await expect(secondAsk).resolves.toEqual(subject in second ? second[subject] : SECOND);
    expect(api[fn]).toHaveBeenCalledTimes(requests);
  });

  it("a read asks afresh by default, once per set of arguments", async () => {
    api.getNextActivityIds = vi.fn(async (after: number) => [after + 1]);
    const cache = makeCache();
    const answers = await Promise.all([
      cache.read("getNextActivityIds", [1]),
      cache.read("getNextActivityIds", [1]),
      cache.read("getNextActivityIds", [2], FRESHNESS_MS),
    ]);
    expect(answers).toEqual([[2], [2], [3]]);
    expect(api.getNextActivityIds).toHaveBeenCalledTimes(3);
  });
});

describe("a load that outlives a change", () => {
  it("a day answered after a live change may predate it: it is asked for again at once", async () => {
    let answer!: (list: number[]) => void;
    api.getTimeEntriesByDate = vi
      .fn()
      .mockReturnValueOnce(new Promise((resolve) => (answer = resolve)))
      .mockResolvedValue([2]);
    const cache = makeCache();
    const before = cache.fetchTimeEntriesByDate("2025-03-10");
    cache.invalidateDateCache();
    answer([1]);
    await expect(before).resolves.toEqual([2]);
    const s = cache.getState();
    expect([s.timeEntriesByDate["2025-03-10"], s.isLoadingTimeEntries["2025-03-10"]]).toEqual([[2], false]);
    await cache.fetchTimeEntriesByDate("2025-03-10");
    expect(api.getTimeEntriesByDate).toHaveBeenCalledTimes(2);
  });

  it("an answer that arrives after signing out is neither kept nor saved on the device", async () => {
    let activities!: (list: Activity[]) => void;
    let statistics!: (report: unknown) => void;
    api.listActivities.mockReturnValueOnce(new Promise((resolve) => (activities = resolve)));
    api.getStatistics.mockReturnValueOnce(new Promise((resolve) => (statistics = resolve)));
    const cache = makeCache();
    const catalogue = cache.fetchActivities();
    const report = cache.fetchStatistics({ groupBy: "activity", periodType: "day", date: "2025-03-10" });
    tokens.clearTokens();
    cache.clearCache();
    activities([activity(9)]);
    statistics({ period: { start: "", end: "" }, total_minutes: 60, items: [] });
    await Promise.all([catalogue, report]);
    const s = cache.getState();
    expect([s.activities, s.statisticsCache, s.isLoadingActivities, s.isLoadingStatistics]).toEqual([
      [],
      {},
      false,
      {},
    ]);
    await expect(journal.getMeta(REF_ACTIVITIES)).resolves.toBeUndefined();
  });
});
