// The one client of the account and sync service: builds, times out, authenticates and retries
// requests, and turns failures into errors with readable messages.
import { CLIENT_VERSION, defaultApiBaseURL } from "../config";
import { isDesktopShell } from "../shell/bridge";
import { connectivityState, type ConnectivityState } from "../stores/ConnectivityState";
import { devSettings, type DevSettings } from "../stores/DevSettings";
import { tokenStore, type TokenStore } from "../stores/TokenStore";
import { HttpError, InvalidJsonError, NetworkError, SessionExpiredError, TimeoutError } from "./errors";
import { hostKind } from "./hostKind";
import { extractErrorMessage } from "./messages";
import type { GenericSchema, InferOutput } from "valibot";
import {
  ActivityIdListSchema,
  ActivityListSchema,
  ActivitySchema,
  AreaListSchema,
  AreaSchema,
  AuthResponseSchema,
  BoundaryResultSchema,
  checkAnswer,
  CurrentEntrySchema,
  DesktopVersionInfoSchema,
  EntryChangeResultSchema,
  ImportPlanSchema,
  ImportResultSchema,
  OfflineSyncResponseSchema,
  PosthogIdentitySchema,
  ProfileAnswerSchema,
  ReorderActivityResultSchema,
  ReorderAreaResultSchema,
  SplitEntryResultSchema,
  StatisticsHistorySchema,
  StatisticsReportSchema,
  SwitchResultSchema,
  TilePositionListSchema,
  TimeEntryListSchema,
  TimeEntrySchema,
  TokenRefreshSchema,
  UndoResultSchema,
  VerifyEmailResultSchema,
} from "./schemas";
import type {
  Activity,
  ActivityInput,
  Area,
  AreaInput,
  AuthResponse,
  DeleteActivityMode,
  DesktopVersionInfo,
  EntryChangeResult,
  ExportParams,
  ImportInput,
  ImportPlan,
  ImportResult,
  OfflineSyncRequest,
  OfflineSyncResponse,
  PosthogIdentity,
  ReorderActivityResult,
  ReorderAreaResult,
  SplitEntryResult,
  StatisticsHistory,
  StatisticsHistoryParams,
  StatisticsParams,
  StatisticsReport,
  TilePosition,
  TimeEntry,
  UndoResult,
  User,
  VerifyEmailResult,
} from "./types";

export {
  HttpError,
  InvalidResponseError,
  SessionExpiredError,
  isSessionExpiredError,
  NetworkError,
  TimeoutError,
} from "./errors";
export type { HostKind } from "./hostKind";

export const REQUEST_TIMEOUT_MS = 10_000;
/** A read answered 503 (the service's database briefly out of reach) is sent again after these
 * pauses; a write is not, since the offline journal takes start, switch and stop. */
export const READ_RETRY_DELAYS_MS = [250, 1000];
export const SESSION_EXPIRED_EVENT = "auth:session-expired";
const SIGNIN_REDIRECT_DELAY_MS = 100;

type Method = "GET" | "POST" | "PATCH" | "PUT" | "DELETE";

export interface RequestOptions {
  method?: Method;
  body?: unknown;
}

export interface ApiClientDeps {
  fetch?: typeof fetch;
  tokens?: TokenStore;
  connectivity?: ConnectivityState;
  dev?: DevSettings;
  /** Replaces the current location; the page's own by default. */
  replaceLocation?: (path: string) => void;
  currentPath?: () => string;
}

export class ApiClient {
  private refreshPromise: Promise<boolean> | null = null;
  private sessionExpired = false;
  private readonly deps: Required<ApiClientDeps>;

  constructor(
    private readonly baseURL?: string,
    deps: ApiClientDeps = {},
  ) {
    this.deps = {
      fetch: deps.fetch ?? ((input, init) => globalThis.fetch(input, init)),
      tokens: deps.tokens ?? tokenStore,
      connectivity: deps.connectivity ?? connectivityState,
      dev: deps.dev ?? devSettings,
      replaceLocation: deps.replaceLocation ?? ((path) => window.location.replace(path)),
      currentPath: deps.currentPath ?? (() => window.location.pathname),
    };
  }

  /** The base URL for the next call: developer override, then the shell's default, then ours. */
  getBaseURL(): string {
    const override = this.deps.dev.getEffectiveOverride();
    if (override) return override;
    if (isDesktopShell()) return defaultApiBaseURL();
    return this.baseURL ?? defaultApiBaseURL();
  }

  /** The live-updates address derived from the base URL, without the token query. */
  getWebSocketURL(): string {
    const base = this.getBaseURL();
    const scheme = base.startsWith("https") ? "wss" : "ws";
    const authority = base.replace(/^https?:\/\//, "").replace(/\/api\/?$/, "");
    return `${scheme}://${authority}/ws/time-tracking/`;
  }

  isSessionExpired(): boolean {
    return this.sessionExpired;
  }

  /** The request pipeline shared by every operation. */
  async request<T = unknown>(
    path: string,
    options: RequestOptions = {},
    retryCount = 0,
    unavailableRetries = 0,
  ): Promise<T> {
    const { tokens, connectivity } = this.deps;
    const token = tokens.getAccessToken();
    if (this.sessionExpired && token) throw new SessionExpiredError();
    if (connectivity.isForcedOffline()) {
      connectivity.reportServiceReachable(false);
      throw new NetworkError(`Forced offline (developer settings): ${path}`);
    }

    const controller = new AbortController();
    const timer = setTimeout(() => controller.abort(), REQUEST_TIMEOUT_MS);
    const headers: Record<string, string> = {
      "Content-Type": "application/json",
      "X-Client-Type": hostKind(),
      "X-Client-Version": CLIENT_VERSION,
    };
    if (token) headers.Authorization = `Bearer ${token}`;

    let response: Response;
    try {
      response = await this.deps.fetch(this.getBaseURL() + path, {
        method: options.method ?? "GET",
        headers,
        body: options.body === undefined ? undefined : JSON.stringify(options.body),
        signal: controller.signal,
      });
    } catch (error) {
      clearTimeout(timer);
      throw this.transportFailure(error, controller.signal.aborted, path);
    }
    clearTimeout(timer);
    connectivity.reportServiceReachable(true);

    try {
      if (response.status === 401 && token) {
        if (retryCount > 0) {
          this.handleSessionExpired();
          throw new SessionExpiredError();
        }
        if (await this.refreshToken()) return this.request<T>(path, options, retryCount + 1);
        this.handleSessionExpired();
        throw new SessionExpiredError();
      }

      if (
        response.status === 503 &&
        (options.method ?? "GET") === "GET" &&
        unavailableRetries < READ_RETRY_DELAYS_MS.length
      ) {
        await response.text().catch(() => undefined);
        await new Promise((resolve) => setTimeout(resolve, READ_RETRY_DELAYS_MS[unavailableRetries]));
        return this.request<T>(path, options, retryCount, unavailableRetries + 1);
      }

      if (response.status < 200 || response.status > 299) {
        const text = await response.text();
        let body: unknown;
        if (text.trim()) {
          try {
            body = JSON.parse(text);
          } catch {
            body = undefined;
          }
        }
        const fieldErrors = body !== null && typeof body === "object" ? (body as Record<string, unknown>) : undefined;
        throw new HttpError(extractErrorMessage(body, response.statusText), response.status, fieldErrors);
      }

      if (response.status === 204 || response.status === 205) return undefined as T;
      const text = await response.text();
      if (!text.trim()) return null as T;
      try {
        return JSON.parse(text) as T;
      } catch {
        console.error("Failed to parse JSON response:", text);
        throw new InvalidJsonError();
      }
    } catch (error) {
      // A body that stops mid-way is a transport failure like a failed send.
      if (error instanceof TypeError && !(error instanceof NetworkError)) {
        throw this.transportFailure(error, controller.signal.aborted, path);
      }
      throw error;
    }
  }

  /** Sends through the pipeline and checks the answer's shape before any caller reads it. */
  private async read<S extends GenericSchema>(
    schema: S,
    path: string,
    options?: RequestOptions,
  ): Promise<InferOutput<S>> {
    return checkAnswer(schema, await this.request(path, options), path);
  }

  private transportFailure(error: unknown, aborted: boolean, path: string): unknown {
    if (aborted) {
      this.deps.connectivity.reportServiceReachable(false);
      return new TimeoutError(path);
    }
    if (error instanceof TypeError) this.deps.connectivity.reportServiceReachable(false);
    return error;
  }

  /** Exchanges the refresh token for new tokens; one call is shared by all waiting callers. */
  refreshToken(): Promise<boolean> {
    if (this.refreshPromise) return this.refreshPromise;
    const refresh = this.deps.tokens.getRefreshToken();
    if (!refresh) return Promise.resolve(false);
    this.refreshPromise = this.runRefresh(refresh).finally(() => {
      this.refreshPromise = null;
    });
    return this.refreshPromise;
  }

  private async runRefresh(refresh: string): Promise<boolean> {
    const controller = new AbortController();
    const timer = setTimeout(() => controller.abort(), REQUEST_TIMEOUT_MS);
    try {
      const response = await this.deps.fetch(`${this.getBaseURL()}token/refresh/`, {
        method: "POST",
        headers: { "Content-Type": "application/json" },
        body: JSON.stringify({ refresh }),
        signal: controller.signal,
      });
      if (response.status < 200 || response.status > 299) return false;
      const data = checkAnswer(TokenRefreshSchema, await response.json(), "token/refresh/");
      const nextRefresh = data.refresh || refresh;
      this.deps.tokens.setTokens(data.access, nextRefresh);
      return true;
    } catch (error) {
      console.error("Token refresh error:", error instanceof Error ? error.message : String(error));
      return false;
    } finally {
      clearTimeout(timer);
    }
  }

  /** Ends the session once: clears it, tells the page and moves to the sign-in screen. */
  handleSessionExpired(): void {
    if (this.sessionExpired) return;
    this.sessionExpired = true;
    this.deps.tokens.clearTokens();
    window.dispatchEvent(new Event(SESSION_EXPIRED_EVENT));
    setTimeout(() => {
      if (!this.deps.currentPath().includes("/signin")) this.deps.replaceLocation("/signin");
    }, SIGNIN_REDIRECT_DELAY_MS);
  }

  private async signIn(path: string, body: Record<string, unknown>): Promise<AuthResponse> {
    const answer = await this.read(AuthResponseSchema, path, { method: "POST", body });
    this.sessionExpired = false;
    return answer;
  }

  // Accounts and profile.

  login(email: string, password: string): Promise<AuthResponse> {
    return this.signIn("auth/login/", { email, password });
  }

  signup(input: {
    email: string;
    password: string;
    password_confirm: string;
    turnstile_token: string;
    timezone: string;
  }): Promise<AuthResponse> {
    return this.signIn("auth/signup/", { ...input, registration_source: hostKind() });
  }

  googleLogin(idToken: string, timezone: string): Promise<AuthResponse> {
    return this.signIn("auth/google/", { id_token: idToken, timezone, registration_source: hostKind() });
  }

  /** `codeVerifier` goes with a code whose authorization request carried a PKCE challenge. */
  googleLoginWithCode(
    code: string,
    redirectUri: string,
    timezone: string,
    codeVerifier?: string,
  ): Promise<AuthResponse> {
    return this.signIn("auth/google/", {
      authorization_code: code,
      redirect_uri: redirectUri,
      ...(codeVerifier ? { code_verifier: codeVerifier } : {}),
      timezone,
      registration_source: hostKind(),
    });
  }

  appleLogin(identityToken: string, firstName: string, lastName: string, timezone: string): Promise<AuthResponse> {
    return this.signIn("auth/apple/", {
      identity_token: identityToken,
      first_name: firstName,
      last_name: lastName,
      timezone,
      registration_source: hostKind(),
    });
  }

  appleLoginWithCode(code: string, redirectUri: string, clientId: string, timezone: string): Promise<AuthResponse> {
    return this.signIn("auth/apple/", {
      authorization_code: code,
      redirect_uri: redirectUri,
      client_id: clientId,
      timezone,
      registration_source: hostKind(),
    });
  }

  /** Tells the service the session ends; the stored session is cleared whatever happens. */
  async logout(): Promise<void> {
    try {
      await this.request("auth/logout/", { method: "POST" });
    } catch {
      // The device forgets the session even when the service cannot be told.
    } finally {
      this.deps.tokens.clearTokens();
    }
  }

  async getProfile(): Promise<User> {
    const answer = await this.read(ProfileAnswerSchema, "auth/profile/");
    return answer.user;
  }

  async updateProfile(changes: Partial<User>): Promise<User> {
    const answer = await this.read(ProfileAnswerSchema, "auth/profile/", { method: "PATCH", body: changes });
    return answer.user;
  }

  verifyEmail(token: string): Promise<VerifyEmailResult> {
    return this.read(VerifyEmailResultSchema, "auth/verify-email/", { method: "POST", body: { token } });
  }

  async resendVerificationEmail(email: string): Promise<void> {
    await this.request("auth/resend-verification/", { method: "POST", body: { email } });
  }

  async forgotPassword(email: string): Promise<void> {
    await this.request("auth/forgot-password/", { method: "POST", body: { email } });
  }

  async resetPassword(token: string, newPassword: string, newPasswordConfirm: string): Promise<void> {
    await this.request("auth/reset-password/", {
      method: "POST",
      body: { token, new_password: newPassword, new_password_confirm: newPasswordConfirm },
    });
  }

  async changePassword(currentPassword: string, newPassword: string, newPasswordConfirm: string): Promise<void> {
    await this.request("auth/change-password/", {
      method: "POST",
      body: {
        current_password: currentPassword,
        new_password: newPassword,
        new_password_confirm: newPasswordConfirm,
      },
    });
  }

  async setPassword(newPassword: string, newPasswordConfirm: string): Promise<void> {
    await this.request("auth/change-password/", {
      method: "POST",
      body: { new_password: newPassword, new_password_confirm: newPasswordConfirm },
    });
  }

  async clearAllData(): Promise<void> {
    await this.request("auth/clear-all-data/", { method: "POST", body: { confirmation: "delete" } });
  }

  async deleteAccount(): Promise<void> {
    await this.request("auth/delete-account/", { method: "POST", body: { confirmation: "delete" } });
  }

  posthogIdentity(): Promise<PosthogIdentity> {
    return this.read(PosthogIdentitySchema, "auth/posthog-identity/");
  }

  // Life areas.

  async listAreas(): Promise<Area[]> {
    return (await this.read(AreaListSchema, "areas/")) ?? [];
  }

  createArea(data: AreaInput): Promise<Area> {
    return this.read(AreaSchema, "areas/", { method: "POST", body: data });
  }

  updateArea(id: number, data: AreaInput): Promise<Area> {
    return this.read(AreaSchema, `areas/${id}/`, { method: "PATCH", body: data });
  }

  async deleteArea(id: number): Promise<void> {
    await this.request(`areas/${id}/`, { method: "DELETE" });
  }

  reorderArea(areaId: number, newOrder: number): Promise<ReorderAreaResult> {
    return this.read(ReorderAreaResultSchema, "areas/reorder/", {
      method: "POST",
      body: { area_id: areaId, new_order: newOrder },
    });
  }

  // Activities.

  async listActivities(): Promise<Activity[]> {
    return (await this.read(ActivityListSchema, "activities/")) ?? [];
  }

  createActivity(data: ActivityInput): Promise<Activity> {
    return this.read(ActivitySchema, "activities/", { method: "POST", body: data });
  }

  updateActivity(id: number, data: Partial<ActivityInput>): Promise<Activity> {
    return this.read(ActivitySchema, `activities/${id}/`, { method: "PATCH", body: data });
  }

  async deleteActivity(id: number, mode: DeleteActivityMode = "check"): Promise<void> {
    const query = mode === "soft" ? "?keep_entries=true" : mode === "hard" ? "?force=true" : "";
    await this.request(`activities/${id}/${query}`, { method: "DELETE" });
  }

  reorderActivity(activityId: number, newParentId: number | null, newOrder: number): Promise<ReorderActivityResult> {
    return this.read(ReorderActivityResultSchema, "activities/reorder/", {
      method: "POST",
      body: { activity_id: activityId, new_parent_id: newParentId, new_order: newOrder },
    });
  }

  async getActivitiesByDate(date: string): Promise<Activity[]> {
    return (await this.read(ActivityListSchema, `activities/by-date/?${query({ date })}`)) ?? [];
  }

  async getActivitiesByWeek(date: string, weekStartDay?: number): Promise<Activity[]> {
    const q = query({ date, week_start_day: weekStartDay });
    return (await this.read(ActivityListSchema, `activities/by-week/?${q}`)) ?? [];
  }

  async getActivitiesByMonth(date: string): Promise<Activity[]> {
    return (await this.read(ActivityListSchema, `activities/by-month/?${query({ date })}`)) ?? [];
  }

  // Time tracking.

  startTracking(activityId: number): Promise<TimeEntry> {
    return this.read(TimeEntrySchema, "time-tracking/start/", { method: "POST", body: { activity_id: activityId } });
  }

  async stopTracking(): Promise<void> {
    await this.request("time-tracking/stop/", { method: "POST" });
  }

  switchTracking(activityId: number): Promise<{ new_entry: TimeEntry }> {
    return this.read(SwitchResultSchema, "time-tracking/switch/", {
      method: "POST",
      body: { activity_id: activityId },
    });
  }

  /** The running entry, or null when nothing runs (null body, empty body or 204). */
  async getCurrentTracking(): Promise<TimeEntry | null> {
    return (await this.read(CurrentEntrySchema, "time-tracking/current/")) ?? null;
  }

  async getTimeEntriesByDate(date: string): Promise<TimeEntry[]> {
    return (await this.read(TimeEntryListSchema, `time-tracking/entries/by-date/?${query({ date })}`)) ?? [];
  }

  async deleteTimeEntry(id: number): Promise<void> {
    await this.request(`time-tracking/entries/${id}/`, { method: "DELETE" });
  }

  async getRecentActivityIds(): Promise<number[]> {
    return (await this.read(ActivityIdListSchema, "time-tracking/recent-activities/")) ?? [];
  }

  async getNextActivityIds(after: number): Promise<number[]> {
    return (await this.read(ActivityIdListSchema, `time-tracking/next-activities/?${query({ after })}`)) ?? [];
  }

  async getAroundNowActivityIds(): Promise<number[]> {
    return (await this.read(ActivityIdListSchema, "time-tracking/around-now/")) ?? [];
  }

  async adjustBoundary(
    entryId: number,
    boundary: "start" | "end",
    newTime: string,
    selectedDate: string,
  ): Promise<string | undefined> {
    const answer = await this.read(BoundaryResultSchema, "time-tracking/adjust-boundary/", {
      method: "POST",
      body: { entry_id: entryId, boundary, new_time: newTime, selected_date: selectedDate },
    });
    return answer.summary;
  }

  replaceActivity(entryId: number, newActivityId: number, selectedDate: string): Promise<EntryChangeResult> {
    return this.read(EntryChangeResultSchema, "time-tracking/replace-activity/", {
      method: "POST",
      body: { entry_id: entryId, new_activity_id: newActivityId, selected_date: selectedDate },
    });
  }

  splitEntry(
    entryId: number,
    splitTime: string,
    newActivityId: number,
    selectedDate: string,
  ): Promise<SplitEntryResult> {
    return this.read(SplitEntryResultSchema, "time-tracking/split-entry/", {
      method: "POST",
      body: { entry_id: entryId, split_time: splitTime, new_activity_id: newActivityId, selected_date: selectedDate },
    });
  }

  createManualEntry(activityId: number, startTime: string, endTime: string): Promise<EntryChangeResult> {
    return this.read(EntryChangeResultSchema, "time-tracking/create-entry/", {
      method: "POST",
      body: { activity_id: activityId, start_time: startTime, end_time: endTime },
    });
  }

  syncOffline(body: OfflineSyncRequest): Promise<OfflineSyncResponse> {
    return this.read(OfflineSyncResponseSchema, "time-tracking/sync-offline/", { method: "POST", body });
  }

  // Statistics.

  getStatistics(params: StatisticsParams): Promise<StatisticsReport> {
    return this.read(StatisticsReportSchema, `statistics/?${statisticsQuery(params)}`);
  }

  getStatisticsHistory(params: StatisticsHistoryParams): Promise<StatisticsHistory> {
    return this.read(StatisticsHistorySchema, `statistics/history/?${statisticsHistoryQuery(params)}`);
  }

  // Tiles board.

  async getTilePositions(): Promise<TilePosition[]> {
    return (await this.read(TilePositionListSchema, "tile-positions/")) ?? [];
  }

  async saveTilePositions(positions: TilePosition[]): Promise<TilePosition[]> {
    return (
      (await this.read(TilePositionListSchema, "tile-positions/save/", { method: "POST", body: { positions } })) ?? []
    );
  }

  // Export and import.

  /**
   * The export file, read as the service streams it; `onProgress` gets the bytes received so
   * far. No overall time limit: a long history takes as long as its transfer.
   */
  async exportData(params: ExportParams, onProgress?: (bytes: number) => void, retried = false): Promise<Blob> {
    const { tokens, connectivity } = this.deps;
    if (connectivity.isForcedOffline()) {
      connectivity.reportServiceReachable(false);
      throw new NetworkError("Forced offline (developer settings): data/export/");
    }
    const token = tokens.getAccessToken();
    const headers: Record<string, string> = { "X-Client-Type": hostKind(), "X-Client-Version": CLIENT_VERSION };
    if (token) headers.Authorization = `Bearer ${token}`;
    let response: Response;
    try {
      response = await this.deps.fetch(`${this.getBaseURL()}data/export/?${exportQuery(params)}`, { headers });
    } catch (error) {
      throw this.transportFailure(error, false, "data/export/");
    }
    connectivity.reportServiceReachable(true);
    if (response.status === 401 && token) {
      if (!retried && (await this.refreshToken())) return this.exportData(params, onProgress, true);
      this.handleSessionExpired();
      throw new SessionExpiredError();
    }
    if (!response.ok) {
      let body: unknown;
      try {
        body = JSON.parse(await response.text());
      } catch {
        body = undefined;
      }
      const fields = body !== null && typeof body === "object" ? (body as Record<string, unknown>) : undefined;
      throw new HttpError(extractErrorMessage(body, response.statusText), response.status, fields);
    }
    const type = response.headers.get("Content-Type") ?? "application/octet-stream";
    if (!response.body) return new Blob([await response.arrayBuffer()], { type });
    const reader = response.body.getReader();
    const parts: Uint8Array[] = [];
    let received = 0;
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      parts.push(value);
      received += value.byteLength;
      onProgress?.(received);
    }
    return new Blob(parts as BlobPart[], { type });
  }

  /** What an import of the file would do; stores nothing. */
  async previewImport(input: ImportInput): Promise<ImportPlan> {
    return this.read(ImportPlanSchema, "data/import/preview/", { method: "POST", body: importBody(input) });
  }

  /** Imports the file in one transaction; a bad file stores nothing and names its line. */
  async importData(input: ImportInput): Promise<ImportResult> {
    return this.read(ImportResultSchema, "data/import/", { method: "POST", body: importBody(input) });
  }

  /** Desktop release information, always from the default service and never cached. */
  async getDesktopVersion(): Promise<DesktopVersionInfo> {
    const response = await this.deps.fetch(`${defaultApiBaseURL()}desktop-version/`, {
      cache: "no-store",
      headers: { "Content-Type": "application/json" },
    });
    if (!response.ok) throw new HttpError(`API Error: ${response.statusText}`, response.status);
    return checkAnswer(DesktopVersionInfoSchema, await response.json(), "desktop-version/");
  }

  // Undo and redo of the user's day edits.

  undoEdit(): Promise<UndoResult> {
    return this.read(UndoResultSchema, "time-tracking/undo/", { method: "POST" });
  }

  redoEdit(): Promise<UndoResult> {
    return this.read(UndoResultSchema, "time-tracking/redo/", { method: "POST" });
  }
}

function query(params: Record<string, string | number | null | undefined>): string {
  const search = new URLSearchParams();
  for (const [key, value] of Object.entries(params)) {
    if (value !== undefined && value !== null) search.append(key, String(value));
  }
  return search.toString();
}

/** The export query: the format, then the range as the statistics name it. */
export function exportQuery(p: ExportParams): string {
  const search = new URLSearchParams();
  search.append("format", p.format);
  search.append("period_type", p.periodType);
  if (p.periodType === "custom") {
    if (p.startDate) search.append("start_date", p.startDate);
    if (p.endDate) search.append("end_date", p.endDate);
  } else if (p.periodType !== "all" && p.date) {
    search.append("date", p.date);
  }
  if (p.weekStartDay !== undefined) search.append("week_start_day", String(p.weekStartDay));
  return search.toString();
}

function importBody(input: ImportInput): Record<string, unknown> {
  return { format: input.format, content: input.content, mapping: input.mapping ?? null };
}

/** The statistics query in the order the service documents. */
export function statisticsQuery(p: StatisticsParams): string {
  const search = new URLSearchParams();
  search.append("group_by", p.groupBy);
  search.append("period_type", p.periodType);
  if (p.periodType === "custom") {
    if (p.startDate) search.append("start_date", p.startDate);
    if (p.endDate) search.append("end_date", p.endDate);
  } else if (p.date) {
    search.append("date", p.date);
  }
  if (p.weekStartDay !== undefined && p.weekStartDay !== null) search.append("week_start_day", String(p.weekStartDay));
  if (p.percentageBase) search.append("percentage_base", p.percentageBase);
  return search.toString();
}

export function statisticsHistoryQuery(p: StatisticsHistoryParams): string {
  const search = new URLSearchParams();
  search.append("item_type", p.itemType);
  search.append("item_id", p.itemId === null ? "" : String(p.itemId));
  search.append("period_type", p.periodType);
  if (p.count) search.append("count", String(p.count));
  if (p.offset && p.offset > 0) search.append("offset", String(p.offset));
  if (p.weekStartDay !== undefined && p.weekStartDay !== null) search.append("week_start_day", String(p.weekStartDay));
  return search.toString();
}

/** The client shared by every screen. */
export const apiClient = new ApiClient();
