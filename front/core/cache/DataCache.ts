// Shared store of the catalogue, tile positions, per-period lists, day entries and statistics,
// with a 5-minute freshness window and a device copy of the catalogue for offline start-up.
import { apiClient, type ApiClient } from "../api/ApiClient";
import { isSessionExpiredError } from "../api/errors";
import type {
  Activity,
  ActivityInput,
  Area,
  AreaInput,
  DeleteActivityMode,
  ReorderActivityResult,
  ReorderAreaResult,
  StatisticsParams,
  StatisticsReport,
  TilePosition,
  TimeEntry,
} from "../api/types";
import { offlineJournal, type OfflineJournal } from "../offline/OfflineJournal";
import { connectivityState, type ConnectivityState } from "../stores/ConnectivityState";
import { Listeners } from "../stores/storage";
import { tokenStore, type TokenStore } from "../stores/TokenStore";
import { weekStartDay } from "../time/weekStart";
import { keepUnchanged } from "./keepUnchanged";

export const FRESHNESS_MS = 300_000;

export const REF_ACTIVITIES = "ref:activities";
export const REF_AREAS = "ref:areas";
export const REF_TILES = "ref:tiles";

export interface DeviceCopy<T> {
  user_id: number | null;
  data: T[];
  saved_at: string;
}

type DateMap<T> = Record<string, T>;

export interface DataCacheState {
  activities: Activity[];
  areas: Area[];
  tilePositions: TilePosition[];
  activitiesByDate: DateMap<Activity[]>;
  activitiesByWeek: DateMap<Activity[]>;
  activitiesByMonth: DateMap<Activity[]>;
  timeEntriesByDate: DateMap<TimeEntry[]>;
  statisticsCache: DateMap<StatisticsReport>;
  isLoadingActivities: boolean;
  isLoadingAreas: boolean;
  isLoadingTilePositions: boolean;
  isLoadingDateData: DateMap<boolean>;
  isLoadingTimeEntries: DateMap<boolean>;
  isLoadingStatistics: DateMap<boolean>;
  activitiesFetchedAt: number | null;
  areasFetchedAt: number | null;
  tilePositionsFetchedAt: number | null;
  dateDataFetchedAt: DateMap<number>;
  timeEntriesFetchedAt: DateMap<number>;
  statisticsFetchedAt: DateMap<number>;
  lastSyncAt: number;
}

export function initialDataCacheState(): DataCacheState {
  return {
    activities: [],
    areas: [],
    tilePositions: [],
    activitiesByDate: {},
    activitiesByWeek: {},
    activitiesByMonth: {},
    timeEntriesByDate: {},
    statisticsCache: {},
    isLoadingActivities: false,
    isLoadingAreas: false,
    isLoadingTilePositions: false,
    isLoadingDateData: {},
    isLoadingTimeEntries: {},
    isLoadingStatistics: {},
    activitiesFetchedAt: null,
    areasFetchedAt: null,
    tilePositionsFetchedAt: null,
    dateDataFetchedAt: {},
    timeEntriesFetchedAt: {},
    statisticsFetchedAt: {},
    lastSyncAt: 0,
  };
}

/** The cache key of a statistics report; the week start day is deliberately not part of it. */
export function statisticsKey(p: StatisticsParams): string {
  return [p.groupBy, p.periodType, p.date ?? "", p.startDate ?? "", p.endDate ?? "", p.percentageBase ?? ""].join("-");
}

/** Keeps one position per activity: a later one replaces the earlier in the earlier's place. */
export function dedupeTilePositions(list: TilePosition[]): TilePosition[] {
  const order: number[] = [];
  const byActivity = new Map<number, TilePosition>();
  for (const position of list) {
    if (!byActivity.has(position.activityId)) order.push(position.activityId);
    byActivity.set(position.activityId, position);
  }
  return order.map((id) => byActivity.get(id)!);
}

/** Adds seconds to an activity's today time, clamped at zero. */
export function addSecondsToActivity(activity: Activity, seconds: number): Activity {
  const t = activity.todayTrackedTime ?? { hours: 0, minutes: 0, seconds: 0 };
  const total = Math.max(0, t.hours * 3600 + t.minutes * 60 + t.seconds + seconds);
  return {
    ...activity,
    todayTrackedTime: {
      hours: Math.floor(total / 3600),
      minutes: Math.floor((total % 3600) / 60),
      seconds: total % 60,
    },
  };
}

type CatalogueList = "activities" | "areas" | "tilePositions";

const CATALOGUE = {
  activities: { loading: "isLoadingActivities", fetchedAt: "activitiesFetchedAt", ref: REF_ACTIVITIES },
  areas: { loading: "isLoadingAreas", fetchedAt: "areasFetchedAt", ref: REF_AREAS },
  tilePositions: { loading: "isLoadingTilePositions", fetchedAt: "tilePositionsFetchedAt", ref: REF_TILES },
} as const;

type KeyedMaps = [
  "activitiesByDate" | "activitiesByWeek" | "activitiesByMonth" | "timeEntriesByDate" | "statisticsCache",
  "isLoadingDateData" | "isLoadingTimeEntries" | "isLoadingStatistics",
  "dateDataFetchedAt" | "timeEntriesFetchedAt" | "statisticsFetchedAt",
];

const PERIOD = {
  activitiesByDate: ["activitiesByDate", "isLoadingDateData", "dateDataFetchedAt"],
  activitiesByWeek: ["activitiesByWeek", "isLoadingDateData", "dateDataFetchedAt"],
  activitiesByMonth: ["activitiesByMonth", "isLoadingDateData", "dateDataFetchedAt"],
} satisfies Record<string, KeyedMaps>;
const ENTRIES: KeyedMaps = ["timeEntriesByDate", "isLoadingTimeEntries", "timeEntriesFetchedAt"];
const STATISTICS: KeyedMaps = ["statisticsCache", "isLoadingStatistics", "statisticsFetchedAt"];

/** The client's reads a screen asks the cache for (see `read`). */
export type ServiceRead =
  | "getProfile"
  | "listActivities"
  | "getActivitiesByWeek"
  | "getActivitiesByMonth"
  | "getCurrentTracking"
  | "getRecentActivityIds"
  | "getNextActivityIds"
  | "getAroundNowActivityIds"
  | "getStatisticsHistory"
  | "getDesktopVersion";

export interface DataCacheDeps {
  api?: ApiClient;
  journal?: OfflineJournal;
  tokens?: TokenStore;
  connectivity?: ConnectivityState;
  now?: () => number;
}

export class DataCache {
  private state: DataCacheState = initialDataCacheState();
  private listeners = new Listeners();
  private readonly api: ApiClient;
  private readonly journal: OfflineJournal;
  private readonly tokens: TokenStore;
  private readonly connectivity: ConnectivityState;
  private readonly now: () => number;
  private readonly reads = new Map<string, { at: number; answer: Promise<unknown> }>();
  // Counted so that a load can tell, when it is answered, whether the cache was emptied or
  // invalidated meanwhile.
  private cleared = 0;
  private invalidated = 0;
  // Catalogue loads started at sign-in restore, before any screen asked; see `startCatalogue`.
  private early: Partial<Record<CatalogueList, { at: number; load: Promise<unknown> }>> = {};

  constructor(deps: DataCacheDeps = {}) {
    this.api = deps.api ?? apiClient;
    this.journal = deps.journal ?? offlineJournal;
    this.tokens = deps.tokens ?? tokenStore;
    this.connectivity = deps.connectivity ?? connectivityState;
    this.now = deps.now ?? Date.now;
  }

  subscribe = this.listeners.subscribe;
  getState = (): DataCacheState => this.state;

  private set(patch: Partial<DataCacheState> | ((s: DataCacheState) => Partial<DataCacheState>)): void {
    const changes = typeof patch === "function" ? patch(this.state) : patch;
    this.state = { ...this.state, ...changes };
    this.listeners.notify();
  }

  private signedIn(): boolean {
    return this.tokens.getAccessToken() !== null;
  }

  // Catalogue loads.

  fetchActivities = (force = false): Promise<Activity[]> =>
    this.fetchCatalogue("activities", force, () => this.api.listActivities());

  fetchAreas = (force = false): Promise<Area[]> => this.fetchCatalogue("areas", force, () => this.api.listAreas());

  fetchTilePositions = (force = false): Promise<TilePosition[]> =>
    this.fetchCatalogue("tilePositions", force, () => this.api.getTilePositions());

  private async fetchCatalogue<K extends CatalogueList>(
    list: K,
    force: boolean,
    load: () => Promise<DataCacheState[K]>,
  ): Promise<DataCacheState[K]> {
    const early = this.early[list];
    delete this.early[list];
    if (early && this.now() - early.at < FRESHNESS_MS) return early.load as Promise<DataCacheState[K]>;
    const keys = CATALOGUE[list];
    const current = this.state[list];
    const fetchedAt = this.state[keys.fetchedAt];
    const emptyCountsAsLoaded = list === "tilePositions";
    const fresh =
      fetchedAt !== null && this.now() - fetchedAt < FRESHNESS_MS && (emptyCountsAsLoaded || current.length > 0);
    if (!this.signedIn() || this.state[keys.loading] || (!force && fresh)) return current;

    this.set({ [keys.loading]: true } as Partial<DataCacheState>);
    const cleared = this.cleared;
    try {
      const data = await load();
      if (cleared !== this.cleared) return data;
      const now = this.now();
      const patch: Partial<DataCacheState> = {
        [list]: keepUnchanged<unknown>(this.state[list], data) as DataCacheState[K],
        [keys.fetchedAt]: now,
        [keys.loading]: false,
      };
      if (list !== "tilePositions") patch.lastSyncAt = now;
      this.set(patch);
      const copy: DeviceCopy<unknown> = {
        user_id: this.tokens.getUserId(),
        data,
        saved_at: new Date(now).toISOString(),
      };
      void this.journal.setMeta(keys.ref, copy).catch(() => undefined);
      return data;
    } catch (error) {
      if (cleared === this.cleared) this.set({ [keys.loading]: false } as Partial<DataCacheState>);
      if (isSessionExpiredError(error)) return [] as unknown as DataCacheState[K];
      if (!this.connectivity.isOnline()) return this.state[list];
      throw error;
    }
  }

  /**
   * Starts the catalogue loads with the profile's at start-up rather than once the first screen has
   * rendered. The first screen to ask takes the load's answer, or its failure to show, as its own.
   */
  startCatalogue = (): void => {
    const loads = { activities: this.fetchActivities, areas: this.fetchAreas, tilePositions: this.fetchTilePositions };
    for (const [list, fetch] of Object.entries(loads) as [CatalogueList, () => Promise<unknown>][]) {
      const load = fetch();
      load.catch(() => undefined);
      this.early[list] = { at: this.now(), load };
    }
  };

  // Period loads.

  fetchActivitiesByDate = (date: string, force = false): Promise<Activity[]> =>
    this.fetchKeyed(PERIOD.activitiesByDate, date, `date-${date}`, force, [], () => this.api.getActivitiesByDate(date));

  fetchActivitiesByWeek = (date: string, force = false): Promise<Activity[]> =>
    this.fetchKeyed(PERIOD.activitiesByWeek, date, `week-${date}`, force, [], () =>
      this.api.getActivitiesByWeek(date, weekStartDay()),
    );

  fetchActivitiesByMonth = (date: string, force = false): Promise<Activity[]> =>
    this.fetchKeyed(PERIOD.activitiesByMonth, date, `month-${date}`, force, [], () =>
      this.api.getActivitiesByMonth(date),
    );

  fetchTimeEntriesByDate = (date: string, force = false): Promise<TimeEntry[]> =>
    this.fetchKeyed(ENTRIES, date, date, force, [], () => this.api.getTimeEntriesByDate(date));

  fetchStatistics = async (params: StatisticsParams, force = false): Promise<StatisticsReport | null> => {
    if (!this.signedIn() || (params.periodType === "custom" && !(params.startDate && params.endDate))) return null;
    const key = statisticsKey(params);
    return this.fetchKeyed(STATISTICS, key, key, force, null, () => this.api.getStatistics(params));
  };

  /**
   * One rule for every list and report kept by date or key. A load that outlives `clearCache`
   * stores nothing (it may be another user's); one that outlives `invalidateDateCache` may have
   * been answered before the change, so it is shown and asked again at once.
   */
  private async fetchKeyed<T>(
    maps: KeyedMaps,
    dataKey: string,
    markKey: string,
    force: boolean,
    none: T,
    load: () => Promise<T>,
  ): Promise<T> {
    const [map, loading, fetched] = maps;
    const stored = this.state[map][dataKey] as T | undefined;
    if (!this.signedIn() || this.state[loading][markKey]) return stored ?? none;
    const fetchedAt = this.state[fetched][markKey];
    if (!force && stored && fetchedAt !== undefined && this.now() - fetchedAt < FRESHNESS_MS) return stored;

    const { cleared, invalidated } = this;
    const settle = (patch: (s: DataCacheState) => Partial<DataCacheState>) => {
      if (cleared !== this.cleared) return;
      this.set((s) => ({ ...patch(s), [loading]: { ...s[loading], [markKey]: false } }));
    };
    this.set((s) => ({ [loading]: { ...s[loading], [markKey]: true } }));
    try {
      const data = await load();
      const current = invalidated === this.invalidated;
      settle((s) => ({
        [map]: { ...s[map], [dataKey]: data },
        [fetched]: current ? { ...s[fetched], [markKey]: this.now() } : s[fetched],
      }));
      return current || cleared !== this.cleared ? data : this.fetchKeyed(maps, dataKey, markKey, false, none, load);
    } catch (error) {
      settle(() => ({}));
      if (isSessionExpiredError(error)) return none;
      throw error;
    }
  }

  /**
   * A service read for a screen that keeps its own state: the answer (or the running request) of
   * an ask less than `maxAge` ago is shared, so 0 always asks. A failure is not kept; a live change
   * and signing out drop everything held.
   */
  read = <K extends ServiceRead>(name: K, args: Parameters<ApiClient[K]>, maxAge = 0): ReturnType<ApiClient[K]> => {
    const key = name + JSON.stringify(args);
    const held = this.reads.get(key);
    const now = this.now();
    if (held && now - held.at < maxAge) return held.answer as ReturnType<ApiClient[K]>;
    const answer = (this.api[name] as (...a: unknown[]) => Promise<unknown>).apply(this.api, args);
    const entry = { at: now, answer };
    this.reads.set(key, entry);
    answer.catch(() => this.reads.get(key) === entry && this.reads.delete(key));
    return answer as ReturnType<ApiClient[K]>;
  };

  // Changes: the service first, the store only on success.

  private static readonly PERIOD_RESET: Partial<DataCacheState> = {
    activitiesByDate: {},
    activitiesByWeek: {},
    activitiesByMonth: {},
    dateDataFetchedAt: {},
  };

  addActivity = async (data: ActivityInput): Promise<Activity> => {
    const created = await this.api.createActivity(data);
    this.set((s) => ({ activities: [...s.activities, created], ...DataCache.PERIOD_RESET }));
    return created;
  };

  updateActivity = async (id: number, data: Partial<ActivityInput>): Promise<Activity> => {
    const updated = await this.api.updateActivity(id, data);
    this.set((s) => ({
      activities: s.activities.map((a) => (a.id === id ? updated : a)),
      ...DataCache.PERIOD_RESET,
    }));
    return updated;
  };

  deleteActivity = async (id: number, mode: DeleteActivityMode = "check"): Promise<void> => {
    await this.api.deleteActivity(id, mode);
    this.set((s) => ({
      activities: s.activities.filter((a) => a.id !== id),
      ...DataCache.PERIOD_RESET,
      timeEntriesByDate: {},
      timeEntriesFetchedAt: {},
      statisticsCache: {},
      statisticsFetchedAt: {},
    }));
  };

  reorderActivity = async (
    id: number,
    newParentId: number | null,
    newOrder: number,
  ): Promise<ReorderActivityResult> => {
    const answer = await this.api.reorderActivity(id, newParentId, newOrder);
    this.set({ activities: answer.activities });
    return { activities: answer.activities, rebalanced: Boolean(answer.rebalanced) };
  };

  addArea = async (data: AreaInput): Promise<Area> => {
    const created = await this.api.createArea(data);
    this.set((s) => ({ areas: [...s.areas, created] }));
    return created;
  };

  updateArea = async (id: number, data: AreaInput): Promise<Area> => {
    const updated = await this.api.updateArea(id, data);
    this.set((s) => ({ areas: s.areas.map((a) => (a.id === id ? updated : a)) }));
    return updated;
  };

  deleteArea = async (id: number): Promise<void> => {
    await this.api.deleteArea(id);
    this.set((s) => ({ areas: s.areas.filter((a) => a.id !== id) }));
  };

  /** Moves the area at once; the service's order replaces it, a failure puts the old one back. */
  reorderArea = async (id: number, newIndex: number): Promise<ReorderAreaResult> => {
    const previous = this.state.areas;
    const from = previous.findIndex((a) => a.id === id);
    if (from >= 0 && from !== newIndex) {
      const moved = [...previous];
      const [area] = moved.splice(from, 1);
      moved.splice(newIndex, 0, area);
      this.set({ areas: moved });
    }
    try {
      const answer = await this.api.reorderArea(id, newIndex);
      this.set({ areas: answer.areas });
      return { areas: answer.areas, rebalanced: Boolean(answer.rebalanced) };
    } catch (error) {
      if (isSessionExpiredError(error)) return { areas: previous, rebalanced: false };
      this.set({ areas: previous });
      throw error;
    }
  };

  saveTilePositions = async (list: TilePosition[]): Promise<TilePosition[]> => {
    const stored = await this.api.saveTilePositions(dedupeTilePositions(list));
    this.set({ tilePositions: stored, tilePositionsFetchedAt: this.now() });
    return stored;
  };

  // Maintenance.

  refreshAll = async (): Promise<void> => {
    await Promise.all([this.fetchActivities(true), this.fetchAreas(true), this.fetchTilePositions(true)]);
    this.set({
      ...DataCache.PERIOD_RESET,
      timeEntriesByDate: {},
      timeEntriesFetchedAt: {},
      statisticsCache: {},
      statisticsFetchedAt: {},
    });
  };

  /** Marks every period list, day and report stale while still showing it until reloaded. */
  invalidateDateCache = (): void => {
    this.invalidated++;
    this.reads.clear();
    this.set({ dateDataFetchedAt: {}, timeEntriesFetchedAt: {}, statisticsFetchedAt: {} });
  };

  clearCache = (): void => {
    this.cleared++;
    this.reads.clear();
    this.early = {};
    this.state = initialDataCacheState();
    this.listeners.notify();
  };

  /** Fills the empty catalogue lists from the device copy of the same user. */
  hydrateFromCache = async (): Promise<void> => {
    try {
      const userId = this.tokens.getUserId();
      const [activities, areas, tiles] = await Promise.all([
        this.journal.getMeta<DeviceCopy<Activity>>(REF_ACTIVITIES),
        this.journal.getMeta<DeviceCopy<Area>>(REF_AREAS),
        this.journal.getMeta<DeviceCopy<TilePosition>>(REF_TILES),
      ]);
      const stale = this.now() - FRESHNESS_MS - 1;
      const patch: Partial<DataCacheState> = {};
      const take = <K extends CatalogueList>(list: K, copy: DeviceCopy<unknown> | undefined) => {
        if (!copy || copy.user_id !== userId || !Array.isArray(copy.data)) return;
        if (this.state[list].length > 0) return;
        (patch as Record<string, unknown>)[list] = copy.data;
        const fetchedAtKey = CATALOGUE[list].fetchedAt;
        if (this.state[fetchedAtKey] === null) (patch as Record<string, unknown>)[fetchedAtKey] = stale;
      };
      take("activities", activities);
      take("areas", areas);
      take("tilePositions", tiles);
      if (Object.keys(patch).length > 0) this.set(patch);
    } catch {
      // The device copy is a convenience; without it the first load fills the lists.
    }
  };

  addTrackedTimeToActivity = (activityId: number, seconds: number): void => {
    if (!this.state.activities.some((a) => a.id === activityId)) return;
    this.set((s) => ({
      activities: s.activities.map((a) => (a.id === activityId ? addSecondsToActivity(a, seconds) : a)),
    }));
  };
}

/** The cache shared by every screen. */
export const dataCache = new DataCache();
