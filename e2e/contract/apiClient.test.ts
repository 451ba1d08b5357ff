// Every operation of the UI's service client against the real service: the client checks each
// answer with its runtime schemas, so a call that resolves proves the answer has the shape the
// screens read. The last case fails when a method of the client has no case here.
import { afterAll, beforeAll, describe, expect, it, vi } from "vitest";
import { request as httpRequest } from "node:http";
import { ApiClient } from "@front/core/api/ApiClient";
import { HttpError, isSessionExpiredError } from "@front/core/api/errors";
import type { Activity, AuthResponse, TimeEntry } from "@front/core/api/types";
import { ConnectivityState } from "@front/core/stores/ConnectivityState";
import { DevSettings } from "@front/core/stores/DevSettings";
import { TokenStore } from "@front/core/stores/TokenStore";
import { Api, uniqueEmail } from "../browser/harness/api";
import { startServer, type RunningServer } from "../browser/harness/server";

const PASSWORD = "correct-horse-1";
const LOOPBACK_REDIRECT = "http://127.0.0.1:21849/";
const DAY_MS = 86_400_000;

/** Method name → the case that first ran it against the service. */
const coverage = new Map<string, string>();

/** "METHOD path" → the request headers the client sent, for every request it made. */
const sent = new Map<string, Set<string>>();
const SHELL_ORIGIN = "orvella://localhost";

function recordingFetch(input: RequestInfo | URL, init?: RequestInit): Promise<Response> {
  const url = new URL(typeof input === "string" || input instanceof URL ? input : input.url);
  const key = `${(init?.method ?? "GET").toUpperCase()} ${url.pathname}`;
  const names = sent.get(key) ?? new Set<string>();
  new Headers(init?.headers).forEach((_, name) => names.add(name.toLowerCase()));
  sent.set(key, names);
  return globalThis.fetch(input, init);
}

/** The answer to the preflight a page of `origin` sends before `method path` (no body, no token). */
function preflight(origin: string, method: string, pathname: string, headers: string[]) {
  return new Promise<{ status: number; headers: Record<string, string | string[] | undefined> }>((resolve, reject) => {
    const req = httpRequest(`${server.origin}${pathname}`, {
      method: "OPTIONS",
      headers: {
        Origin: origin,
        "Access-Control-Request-Method": method,
        ...(headers.length ? { "Access-Control-Request-Headers": headers.join(",") } : {}),
      },
    });
    req.once("response", (response) => {
      response.resume();
      resolve({ status: response.statusCode ?? 0, headers: response.headers });
    });
    req.once("error", reject);
    req.end();
  });
}

/** Records every method called on the client, also those it calls on itself. */
function recording(client: ApiClient): ApiClient {
  return new Proxy(client, {
    get(target, key, receiver) {
      const value = Reflect.get(target, key, receiver);
      if (typeof value === "function" && typeof key === "string" && !coverage.has(key)) {
        coverage.set(key, expect.getState().currentTestName ?? "?");
      }
      return value;
    },
  });
}

const day = (ms: number) => new Date(ms).toISOString().slice(0, 10);
const at = (date: string, time: string) => `${date}T${time}.000Z`;

let server: RunningServer;
let api: Api;
let client: ApiClient;
const tokens = new TokenStore();
const connectivity = new ConnectivityState(null);
const redirects: string[] = [];
let email: string;
let password = PASSWORD;

function keep(answer: AuthResponse): AuthResponse {
  tokens.setTokens(answer.tokens.access, answer.tokens.refresh);
  return answer;
}

/** A code or identity token from the service's development authorization page. */
async function providerSecret(
  provider: "google" | "apple",
  kind: "code" | "id_token",
  who: string,
  extra: Record<string, string> = {},
): Promise<string> {
  const query = new URLSearchParams({
    redirect_uri: LOOPBACK_REDIRECT,
    decision: "allow",
    email: who,
    response_type: kind,
    ...extra,
  });
  const response = await fetch(`${server.origin}/dev/oauth/${provider}/decide?${query}`, { redirect: "manual" });
  const secret = new URL(response.headers.get("location") ?? "").searchParams.get(kind);
  if (!secret) throw new Error(`no ${kind} from the ${provider} page (${response.status})`);
  return secret;
}

/** The status with which the service answers a WebSocket handshake at `url`. */
function upgradeStatus(url: string): Promise<number> {
  return new Promise((resolve, reject) => {
    const req = httpRequest(url.replace(/^ws/, "http"), {
      headers: {
        Connection: "Upgrade",
        Upgrade: "websocket",
        "Sec-WebSocket-Version": "13",
        "Sec-WebSocket-Key": "dGhlIHNhbXBsZSBub25jZQ==",
      },
    });
    req.once("upgrade", (response, socket) => {
      socket.destroy();
      resolve(response.statusCode ?? 0);
    });
    req.once("response", (response) => resolve(response.statusCode ?? 0));
    req.once("error", reject);
    req.end();
  });
}

beforeAll(async () => {
  server = await startServer();
  api = new Api(server.origin);
  // The update check always asks the default service, which here is the one under test.
  vi.stubEnv("VITE_API_BASE_URL", `${server.origin}/api/`);
  client = recording(
    new ApiClient(`${server.origin}/api/`, {
      tokens,
      connectivity,
      dev: new DevSettings(),
      replaceLocation: (path) => redirects.push(path),
      currentPath: () => "/track",
      fetch: recordingFetch,
    }),
  );
});

afterAll(async () => {
  vi.unstubAllEnvs();
  await server?.stop();
});

describe("accounts", () => {
  it("signs up, signs in and reads the profile", async () => {
    email = uniqueEmail("contract");
    const signedUp = await client.signup({
      email,
      password,
      password_confirm: password,
      turnstile_token: "contract-stand-in",
      timezone: "UTC",
    });
    expect(signedUp.user).toMatchObject({ email, timezone: "UTC", has_password: true });
    const signedIn = keep(await client.login(email, password));
    expect(signedIn.user.id).toBe(signedUp.user.id);
    expect(client.isSessionExpired()).toBe(false);
    expect(await client.getProfile()).toMatchObject({ id: signedUp.user.id, email });
  });

  it("changes profile fields and gets the whole profile back", async () => {
    const user = await client.updateProfile({ use_areas: false, pomodoro_focus_duration: 40 });
    expect(user).toMatchObject({ email, use_areas: false, pomodoro_focus_duration: 40 });
    expect((await client.updateProfile({ use_areas: true })).use_areas).toBe(true);
  });

  it("verifies the address with the link from the mail", async () => {
    await client.resendVerificationEmail(email);
    const link = await api.latestLinkTo(email, "verify-email");
    const answer = await client.verifyEmail(link.split("/verify-email/")[1]);
    expect(answer.message.toLowerCase()).toContain("verified");
    expect(answer.user?.is_email_verified).toBe(true);
  });

  it("resets, changes and keeps the password", async () => {
    await client.forgotPassword(email);
    const link = await api.latestLinkTo(email, "reset-password");
    password = "battery-staple-2";
    await client.resetPassword(link.split("/reset-password/")[1], password, password);
    // A reset ends every session of the account.
    keep(await client.login(email, password));
    await client.changePassword(password, "tr0ubador-3", "tr0ubador-3");
    password = "tr0ubador-3";
    keep(await client.login(email, password));
  });

  it("refreshes the tokens and names the live channel's address", async () => {
    expect(await client.refreshToken()).toBe(true);
    expect(tokens.getAccessToken()).toBeTruthy();
    expect((await client.getProfile()).email).toBe(email);
    expect(client.getBaseURL()).toBe(`${server.origin}/api/`);
    const url = client.getWebSocketURL();
    expect(url).toBe(`${server.origin.replace("http", "ws")}/ws/time-tracking/`);
    expect(await upgradeStatus(`${url}?token=${tokens.getAccessToken()}`)).toBe(101);
  });

  it("gives the analytics identity", async () => {
    const identity = await client.posthogIdentity();
    expect(identity.distinct_id).toBe(email);
    expect(identity.hash).toMatch(/^[0-9a-f]{64}$/);
  });
});

describe("life areas and activities", () => {
  let home: number;
  let work: number;
  let reading: Activity;
  let folder: Activity;
  let running: Activity;

  it("creates, renames, reorders, lists and deletes areas", async () => {
    home = (await client.createArea({ name: "Home", color: "#22c55e" })).id;
    work = (await client.createArea({ name: "Work", color: null })).id;
    const spare = await client.createArea({ name: "Spare" });
    expect((await client.updateArea(work, { name: "Job", color: "#3b82f6" })).name).toBe("Job");
    const reordered = await client.reorderArea(work, 0);
    expect(reordered.areas.map((a) => a.id)).toEqual([work, home, spare.id]);
    expect(typeof reordered.rebalanced).toBe("boolean");
    await client.deleteArea(spare.id);
    expect((await client.listAreas()).map((a) => a.name)).toEqual(["Job", "Home"]);
  });

  it("creates, changes, reorders and lists activities with goals and area shares", async () => {
    folder = await client.createActivity({
      name: "Leisure",
      icon: "icon:book",
      icon_color: "#ef4444",
      parent_id: null,
      trackable: false,
      assignments: [],
      goal: null,
    });
    reading = await client.createActivity({
      name: "Reading",
      icon: "📚",
      icon_color: null,
      parent_id: null,
      trackable: true,
      assignments: [
        { area_id: home, percentage: 60 },
        { area_id: work, percentage: 40 },
      ],
      goal: { goalType: "minimum", targetMinutes: 30, periodType: "daily", customSchedule: null },
    });
    expect(reading.assignments).toHaveLength(2);
    expect(reading.todayTrackedTime).toEqual({ hours: 0, minutes: 0, seconds: 0 });
    reading = await client.updateActivity(reading.id, { parent_id: folder.id });
    expect(reading.parent_id).toBe(folder.id);
    running = await client.createActivity({
      name: "Running",
      icon: null,
      icon_color: null,
      parent_id: null,
      trackable: true,
      assignments: [],
      goal: {
        goalType: "exact",
        targetMinutes: 90,
        periodType: "weekly",
        customSchedule: { type: "weekly", schedule: { monday: 30, wednesday: 30, friday: 30 } },
      },
    });
    expect(running.goal?.customSchedule?.type).toBe("weekly");
    const moved = await client.reorderActivity(running.id, null, 0);
    const topLevel = moved.activities.filter((a) => a.parent_id === null).sort((a, b) => a.order - b.order);
    expect(topLevel[0].id).toBe(running.id);
    expect((await client.listActivities()).map((a) => a.name).sort()).toEqual(["Leisure", "Reading", "Running"]);
  });

  it("lists the activities whose goals apply to a day, a week and a month", async () => {
    const today = day(Date.now());
    const byDate = await client.getActivitiesByDate(today);
    expect(byDate.find((a) => a.id === reading.id)?.dailyGoalMinutes).toBe(30);
    const byWeek = await client.getActivitiesByWeek(today, 1);
    expect(byWeek.find((a) => a.id === running.id)?.weeklyGoalMinutes).toBe(90);
    const byMonth = await client.getActivitiesByMonth(today);
    expect(byMonth.map((a) => a.id)).toContain(reading.id);
    expect(byMonth.every((a) => typeof a.monthlyGoalMinutes === "number")).toBe(true);
  });

  describe("time tracking", () => {
    const yesterday = day(Date.now() - DAY_MS);
    it("starts, reads, switches and stops the running entry", async () => {
      const started: TimeEntry = await client.startTracking(reading.id);
      expect(started).toMatchObject({ activity_id: reading.id, is_active: true, end_time: null });
      expect((await client.getCurrentTracking())?.id).toBe(started.id);
      const { new_entry } = await client.switchTracking(running.id);
      expect(new_entry).toMatchObject({ activity_name: "Running", is_active: true });
      await client.stopTracking();
      expect(await client.getCurrentTracking()).toBeNull();
      // The day the entry started on, which a run across midnight would otherwise miss.
      const today = await client.getTimeEntriesByDate(day(Date.parse(started.start_time)));
      expect(today.map((e) => e.id)).toContain(started.id);
      expect(today.every((e) => !e.is_active)).toBe(true);
    });

    it("creates, splits, replaces, adjusts and deletes entries of a past day", async () => {
      const created = await client.createManualEntry(reading.id, at(yesterday, "10:00:00"), at(yesterday, "11:00:00"));
      expect(created.entry).toMatchObject({ activity_id: reading.id, duration: 3600 });
      expect(created.merged_entry_ids).toEqual([]);
      const split = await client.splitEntry(created.entry.id, at(yesterday, "10:30:00"), running.id, yesterday);
      expect(split.second_entry.activity_name).toBe("Running");
      const replaced = await client.replaceActivity(split.second_entry.id, reading.id, yesterday);
      expect(replaced.entry.activity_id).toBe(reading.id);
      await client.adjustBoundary(replaced.entry.id, "end", at(yesterday, "10:45:00"), yesterday);
      const entries = await client.getTimeEntriesByDate(yesterday);
      expect(entries.map((e) => e.end_time)).toContain(at(yesterday, "10:45:00"));
      await client.deleteTimeEntry(replaced.entry.id);
      expect((await client.getTimeEntriesByDate(yesterday)).map((e) => e.id)).not.toContain(replaced.entry.id);
    });

    it("syncs an offline segment once and reports it applied", async () => {
      const segment = {
        client_id: "contract-segment-1",
        server_id: null,
        activity_id: reading.id,
        start_time: at(yesterday, "14:00:00"),
        end_time: at(yesterday, "14:30:00"),
      };
      const body = {
        segments: [segment],
        open_segment: null,
        offline_since: segment.start_time,
        offline_until: segment.end_time,
        client_now: new Date().toISOString(),
      };
      const answer = await client.syncOffline(body);
      expect(answer.applied).toEqual(["contract-segment-1"]);
      expect(answer.current_entry ?? null).toBeNull();
      expect((await client.syncOffline(body)).applied).toEqual(["contract-segment-1"]);
      const entries = await client.getTimeEntriesByDate(yesterday);
      expect(entries.filter((e) => e.start_time === segment.start_time)).toHaveLength(1);
    });

    it("suggests activities from the tracked history", async () => {
      expect(await client.getRecentActivityIds()).toContain(reading.id);
      const next = await client.getNextActivityIds(reading.id);
      expect(next.every((id) => Number.isInteger(id))).toBe(true);
      const aroundNow = await client.getAroundNowActivityIds();
      expect(aroundNow.every((id) => Number.isInteger(id))).toBe(true);
    });

    it("reports statistics and a history series", async () => {
      const byActivity = await client.getStatistics({ groupBy: "activity", periodType: "day", date: yesterday });
      expect(byActivity.period).toEqual({ start: yesterday, end: yesterday });
      expect(byActivity.items.find((i) => i.name === "Reading")?.minutes).toBeGreaterThan(0);
      const byArea = await client.getStatistics({
        groupBy: "area",
        periodType: "custom",
        startDate: yesterday,
        endDate: day(Date.now()),
        percentageBase: "all_time",
      });
      expect(byArea.items.map((i) => i.name)).toContain("Home");
      const history = await client.getStatisticsHistory({
        itemType: "activity",
        itemId: reading.id,
        periodType: "day",
        count: 7,
      });
      expect(history.item.name).toBe("Reading");
      expect(history.goal_type).toBe("minimum");
      expect(history.data_points).toHaveLength(7);
    });

    it("undoes and redoes a day edit, and says when there is nothing to redo", async () => {
      const created = await client.createManualEntry(running.id, at(yesterday, "20:00:00"), at(yesterday, "20:30:00"));
      await client.deleteTimeEntry(created.entry.id);
      const undone = await client.undoEdit();
      expect(undone.summary).toBe("Entry deleted");
      expect(undone.entries.map((e) => e.id)).toEqual([created.entry.id]);
      const redone = await client.redoEdit();
      expect(redone.removed_entry_ids).toEqual([created.entry.id]);
      await client.undoEdit();
      await client.undoEdit();
      expect((await client.getTimeEntriesByDate(yesterday)).map((e) => e.id)).not.toContain(created.entry.id);
      await client.redoEdit();
      await client.redoEdit();
      const refused = await client.redoEdit().catch((e: unknown) => e);
      expect(refused).toBeInstanceOf(HttpError);
      expect((refused as HttpError).status).toBe(404);
    });
  });

  it("saves and reads the tiles board", async () => {
    const saved = await client.saveTilePositions([{ activityId: reading.id, col: 3, row: 1 }]);
    expect(saved).toContainEqual({ activityId: reading.id, col: 3, row: 1 });
    expect(await client.getTilePositions()).toContainEqual({ activityId: reading.id, col: 3, row: 1 });
  });

  it("deletes activities in the three modes", async () => {
    const refused = await client.deleteActivity(reading.id).catch((e) => e);
    expect(refused).toBeInstanceOf(HttpError);
    expect((refused as HttpError).fieldErrors?.time_entry_count).toBeGreaterThan(0);
    await client.deleteActivity(reading.id, "soft");
    await client.deleteActivity(folder.id, "hard");
    expect((await client.listActivities()).map((a) => a.name)).toEqual(["Running"]);
  });
});

describe("export and import", () => {
  it("exports each format of a range as it streams in, and refuses a range it cannot read", async () => {
    const seen: number[] = [];
    const file = await client.exportData({ format: "json", periodType: "all" }, (bytes) => seen.push(bytes));
    const doc = JSON.parse(await file.text());
    expect(doc.format).toBe("orvella");
    expect(doc.entries.length).toBeGreaterThan(0);
    expect(seen.at(-1)).toBe(file.size);
    for (const format of ["csv", "ics", "timewarrior"] as const) {
      const part = await client.exportData({ format, periodType: "year", date: day(Date.now()), weekStartDay: 1 });
      expect(part.size).toBeGreaterThan(0);
    }
    const refused = await client.exportData({ format: "csv", periodType: "custom" }).catch((e) => e);
    expect(refused).toBeInstanceOf(HttpError);
  });

  it("previews, imports once and names the line of a bad file", async () => {
    const content = '[\n{"id":1,"start":"20240304T090000Z","end":"20240304T100000Z","tags":["contract import"]}\n]\n';
    const plan = await client.previewImport({ format: "timewarrior", content });
    expect(plan.entries_to_add).toBe(1);
    expect(plan.activities.map((a) => [a.path, a.existing_id])).toEqual([["contract import", null]]);
    const done = await client.importData({ format: "timewarrior", content });
    expect(done.entries_added).toBe(1);
    expect((await client.importData({ format: "timewarrior", content })).duplicates).toBe(1);
    const bad = await client.importData({ format: "timewarrior", content: "[\n{" }).catch((e) => e);
    expect(bad).toBeInstanceOf(HttpError);
    expect(bad.message).toMatch(/^Line 2: /);
  });
});

describe("social sign-in and ending accounts", () => {
  it.each([
    [
      "Google with an identity token",
      (who: string) => providerSecret("google", "id_token", who).then((t) => client.googleLogin(t, "UTC")),
    ],
    [
      "Google with a code",
      (who: string) =>
        // The desktop page binds its code to a PKCE challenge (the pair from RFC 7636's example).
        providerSecret("google", "code", who, {
          code_challenge: "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM",
          code_challenge_method: "S256",
        }).then((c) =>
          client.googleLoginWithCode(c, LOOPBACK_REDIRECT, "UTC", "dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
        ),
    ],
    [
      "Apple with an identity token",
      (who: string) =>
        providerSecret("apple", "id_token", who).then((t) => client.appleLogin(t, "Ada", "Lovelace", "UTC")),
    ],
    [
      "Apple with a code",
      (who: string) =>
        providerSecret("apple", "code", who).then((c) =>
          client.appleLoginWithCode(c, LOOPBACK_REDIRECT, "orvella.signin.local", "UTC"),
        ),
    ],
  ])("%s", async (_name, signIn) => {
    const who = uniqueEmail("social");
    const answer = await signIn(who);
    expect(answer.user).toMatchObject({ email: who, has_password: false, is_email_verified: true });
    expect(answer.social_account?.provider).toMatch(/^(google|apple)$/);
  });

  it("sets a first password, clears the data and signs out", async () => {
    keep(await client.googleLogin(await providerSecret("google", "id_token", "ender@example.com"), "UTC"));
    await client.setPassword("first-pass-4", "first-pass-4");
    expect((await client.getProfile()).has_password).toBe(true);
    await client.createArea({ name: "Gone soon" });
    await client.clearAllData();
    expect(await client.listAreas()).toEqual([]);
    await client.logout();
    expect(tokens.getAccessToken()).toBeNull();
  });

  it("deletes the account; its session then ends once and the app moves to sign-in", async () => {
    keep(await client.login("ender@example.com", "first-pass-4"));
    await client.deleteAccount();
    // The stale token is refused, its refresh too: the client ends the session.
    const error = await client.getProfile().catch((e) => e);
    expect(isSessionExpiredError(error)).toBe(true);
    expect(client.isSessionExpired()).toBe(true);
    expect(tokens.getRefreshToken()).toBeNull();
    await vi.waitFor(() => expect(redirects).toEqual(["/signin"]));
    keep(await client.login(email, password));
    expect(client.isSessionExpired()).toBe(false);
  });
});

describe("outside the session", () => {
  it("reads the desktop release information from the default service", async () => {
    const info = await client.getDesktopVersion();
    for (const platform of ["linux", "macos", "windows"] as const) {
      expect(info[platform].version).toMatch(/^\d+(\.\d+)*$/);
      expect(info[platform].download_url).toContain(`/download/${platform}`);
    }
  });

  // The desktop shell's page has an origin of its own, so each of these requests is preceded by
  // a preflight that carries no token and no body.
  it("answers the preflight of every request the client made, by the CORS rules alone", async () => {
    const simple = new Set(["accept", "accept-language", "content-language"]);
    const refused: string[] = [];
    for (const [key, names] of sent) {
      const [method, pathname] = key.split(" ");
      const headers = [...names].filter((name) => !simple.has(name)).sort();
      const shell = await preflight(SHELL_ORIGIN, method, pathname, headers);
      const allowedMethods = String(shell.headers["access-control-allow-methods"] ?? "").toUpperCase();
      const allowedHeaders = String(shell.headers["access-control-allow-headers"] ?? "").toLowerCase();
      if (
        shell.status !== 204 ||
        shell.headers["access-control-allow-origin"] !== SHELL_ORIGIN ||
        !allowedMethods.split(/,\s*/).includes(method) ||
        headers.some((name) => !allowedHeaders.split(/,\s*/).includes(name))
      )
        refused.push(`${key} from the shell: ${shell.status} ${JSON.stringify(shell.headers)}`);
      const foreign = await preflight("http://evil.example", method, pathname, headers);
      if (foreign.status !== 204 || Object.keys(foreign.headers).some((h) => h.startsWith("access-control-allow")))
        refused.push(`${key} from a foreign page: ${foreign.status} ${JSON.stringify(foreign.headers)}`);
    }
    expect(sent.size).toBeGreaterThan(40);
    expect(refused).toEqual([]);
  });

  it("a plain request reaches the service, and a stopped service is a network failure", async () => {
    expect(await client.request("areas/")).toHaveLength(2);
    await server.stop();
    const error = await client.listAreas().catch((e) => e);
    expect(error).toBeInstanceOf(TypeError);
    expect(connectivity.isOnline()).toBe(false);
  });
});

it("has a contract case for every method of the client", () => {
  const methods = Object.getOwnPropertyNames(ApiClient.prototype).filter((name) => name !== "constructor");
  const width = Math.max(...methods.map((m) => m.length));
  console.log(
    `contract coverage: ${methods.filter((m) => coverage.has(m)).length}/${methods.length} methods\n` +
      methods.map((m) => `  ${m.padEnd(width)}  ${coverage.get(m) ?? "NOT COVERED"}`).join("\n"),
  );
  expect(methods.filter((m) => !coverage.has(m))).toEqual([]);
});
