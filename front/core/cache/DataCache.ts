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

type PeriodMap = "activitiesByDate" | "activitiesByWeek" | "activitiesByMonth";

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
    const keys = CATALOGUE[list];
    const current = this.state[list];
    const fetchedAt = this.state[keys.fetchedAt];
    const emptyCountsAsLoaded = list === "tilePositions";
    const fresh =
      fetchedAt !== null && this.now() - fetchedAt < FRESHNESS_MS && (emptyCountsAsLoaded || current.length > 0);
    if (!this.signedIn() || this.state[keys.loading] || (!force && fresh)) return current;

    this.set({ [keys.loading]: true } as Partial<DataCacheState>);
    try {
      const data = await load();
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
      this.set({ [keys.loading]: false } as Partial<DataCacheState>);
      if (isSessionExpiredError(error)) return [] as unknown as DataCacheState[K];
      if (!this.connectivity.isOnline()) return this.state[list];
      throw error;
    }
  }

  // Period loads.

  fetchActivitiesByDate = (date: string, force = false): Promise<Activity[]> =>
    this.fetchPeriod("activitiesByDate", `date-${date}`, date, force, () => this.api.getActivitiesByDate(date));

  fetchActivitiesByWeek = (date: string, force = false): Promise<Activity[]> =>
    this.fetchPeriod("activitiesByWeek", `week-${date}`, date, force, () =>
      this.api.getActivitiesByWeek(date, weekStartDay()),
    );

  fetchActivitiesByMonth = (date: string, force = false): Promise<Activity[]> =>
    this.fetchPeriod("activitiesByMonth", `month-${date}`, date, force, () => this.api.getActivitiesByMonth(date));

  private async fetchPeriod(
    map: PeriodMap,
    key: string,
    date: string,
    force: boolean,
    load: () => Promise<Activity[]>,
  ): Promise<Activity[]> {
    const stored = this.state[map][date];
    if (!this.signedIn() || this.state.isLoadingDateData[key]) return stored ?? [];
    const fetchedAt = this.state.dateDataFetchedAt[key];
    if (!force && stored && fetchedAt !== undefined && this.now() - fetchedAt < FRESHNESS_MS) return stored;

    this.set((s) => ({ isLoadingDateData: { ...s.isLoadingDateData, [key]: true } }));
    try {
      const data = await load();
      this.set((s) => ({
        [map]: { ...s[map], [date]: data },
        dateDataFetchedAt: { ...s.dateDataFetchedAt, [key]: this.now() },
        isLoadingDateData: { ...s.isLoadingDateData, [key]: false },
      }));
      return data;
    } catch (error) {
      this.set((s) => ({ isLoadingDateData: { ...s.isLoadingDateData, [key]: false } }));
      if (isSessionExpiredError(error)) return [];
      throw error;
    }
  }

  fetchTimeEntriesByDate = async (date: string, force = false): Promise<TimeEntry[]> => {
    const stored = this.state.timeEntriesByDate[date];
    if (!this.signedIn() || this.state.isLoadingTimeEntries[date]) return stored ?? [];
    const fetchedAt = this.state.timeEntriesFetchedAt[date];
    if (!force && stored && fetchedAt !== undefined && this.now() - fetchedAt < FRESHNESS_MS) return stored;

    this.set((s) => ({ isLoadingTimeEntries: { ...s.isLoadingTimeEntries, [date]: true } }));
    try {
      const data = await this.api.getTimeEntriesByDate(date);
      this.set((s) => ({
        timeEntriesByDate: { ...s.timeEntriesByDate, [date]: data },
        timeEntriesFetchedAt: { ...s.timeEntriesFetchedAt, [date]: this.now() },
        isLoadingTimeEntries: { ...s.isLoadingTimeEntries, [date]: false },
      }));
      return data;
    } catch (error) {
      this.set((s) => ({ isLoadingTimeEntries: { ...s.isLoadingTimeEntries, [date]: false } }));
      if (isSessionExpiredError(error)) return [];
      throw error;
    }
  };

  fetchStatistics = async (params: StatisticsParams, force = false): Promise<StatisticsReport | null> => {
    if (!this.signedIn()) return null;
    if (params.periodType === "custom" && !(params.startDate && params.endDate)) return null;
    const key = statisticsKey(params);
    const stored = this.state.statisticsCache[key] ?? null;
    if (this.state.isLoadingStatistics[key]) return stored;
    const fetchedAt = this.state.statisticsFetchedAt[key];
    if (!force && stored && fetchedAt !== undefined && this.now() - fetchedAt < FRESHNESS_MS) return stored;

    this.set((s) => ({ isLoadingStatistics: { ...s.isLoadingStatistics, [key]: true } }));
    try {
      const report = await this.api.getStatistics(params);
      this.set((s) => ({
        statisticsCache: { ...s.statisticsCache, [key]: report },
        statisticsFetchedAt: { ...s.statisticsFetchedAt, [key]: this.now() },
        isLoadingStatistics: { ...s.isLoadingStatistics, [key]: false },
      }));
      return report;
    } catch (error) {
      this.set((s) => ({ isLoadingStatistics: { ...s.isLoadingStatistics, [key]: false } }));
      if (isSessionExpiredError(error)) return null;
      throw error;
    }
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
    this.set({ dateDataFetchedAt: {}, timeEntriesFetchedAt: {}, statisticsFetchedAt: {} });
  };

  clearCache = (): void => {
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
