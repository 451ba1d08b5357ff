import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ConnectivityState } from "../stores/ConnectivityState";
import { DevSettings } from "../stores/DevSettings";
import { TokenStore } from "../stores/TokenStore";
import { ApiClient, SESSION_EXPIRED_EVENT } from "./ApiClient";
import { HttpError, InvalidResponseError, isSessionExpiredError, TimeoutError } from "./errors";
import { extractErrorMessage, userFacingMessage } from "./messages";

type Call = { url: string; init: RequestInit };
type Script = (call: Call) => Response | Promise<Response>;

function setup(script: Script, baseURL = "http://svc.test/api/") {
  const calls: Call[] = [];
  const fetch = vi.fn(async (url: string, init: RequestInit) => {
    const call = { url: String(url), init };
    calls.push(call);
    return script(call);
  });
  const tokens = new TokenStore();
  const connectivity = new ConnectivityState(null);
  const dev = new DevSettings();
  const replaceLocation = vi.fn();
  let path = "/track";
  const client = new ApiClient(baseURL, {
    fetch: fetch as unknown as typeof globalThis.fetch,
    tokens,
    connectivity,
    dev,
    replaceLocation,
    currentPath: () => path,
  });
  return { client, calls, tokens, connectivity, dev, replaceLocation, setPath: (p: string) => (path = p) };
}

const json = (body: unknown, status = 200, statusText = "OK") =>
  new Response(JSON.stringify(body), { status, statusText });
const header = (call: Call, name: string) => (call.init.headers as Record<string, string>)[name];

const USER = { id: 1, email: "a@b.c", timezone: "UTC" };
const AT = "2025-03-01T08:00:00.000Z";
const ENTRY = {
  id: 5,
  activity_id: 2,
  activity_name: "Reading",
  activity_icon: null,
  activity_icon_color: null,
  start_time: AT,
  end_time: null,
  duration: null,
  is_active: true,
  today_start_time: AT,
  created_at: AT,
  updated_at: AT,
};
const ACTIVITY = {
  id: 2,
  name: "Reading",
  icon: null,
  icon_color: null,
  parent_id: null,
  order: 0,
  trackable: true,
  assignments: [{ area_id: 1, percentage: 100 }],
  goal: null,
};
const REPORT = { period: { start: "2025-03-01", end: "2025-03-01" }, total_minutes: 0, items: [] };
const HISTORY = {
  item: { name: "Reading", icon: null, icon_color: null, color: "#3b82f6", gradient_colors: null },
  goal_type: null,
  data_points: [],
};

afterEach(() => {
  vi.useRealTimers();
});

describe("request pipeline", () => {
  it("sends the client headers with every method and the bearer token when one is stored", async () => {
    const { client, calls, tokens } = setup(() => json([]));
    tokens.setTokens("tok", "ref");
    await client.listActivities();
    await client.deleteArea(3);
    for (const call of calls) {
      expect(header(call, "Content-Type")).toBe("application/json");
      expect(header(call, "X-Client-Type")).toBe("web");
      expect(header(call, "X-Client-Version")).toBe("2.1.0");
      expect(header(call, "Authorization")).toBe("Bearer tok");
    }
    expect(calls.map((c) => [c.init.method, c.url])).toEqual([
      ["GET", "http://svc.test/api/activities/"],
      ["DELETE", "http://svc.test/api/areas/3/"],
    ]);
  });

  it.each([
    ["204", () => new Response(null, { status: 204 }), undefined],
    ["205", () => new Response(null, { status: 205 }), undefined],
    ["blank 200", () => new Response("  \n", { status: 200 }), null],
    ["null 200", () => json(null), null],
  ])("a %s answer yields no value", async (_name, answer, expected) => {
    const { client } = setup(answer);
    await expect(client.request("x/")).resolves.toBe(expected);
    // getCurrentTracking treats all of them as "nothing runs".
    await expect(setup(answer).client.getCurrentTracking()).resolves.toBeNull();
  });

  it("rejects a success body that is not JSON", async () => {
    const { client } = setup(() => new Response("<html>", { status: 200 }));
    vi.spyOn(console, "error").mockImplementation(() => {});
    await expect(client.request("x/")).rejects.toThrow("Invalid JSON response from server");
  });

  it("turns an error answer into an HttpError with the message and field errors", async () => {
    const { client } = setup(() => json({ email: ["Taken."], password: ["Short."] }, 400, "Bad Request"));
    const error = (await client.request("auth/signup/", { method: "POST" }).catch((e) => e)) as HttpError;
    expect(error).toBeInstanceOf(HttpError);
    expect(error.message).toBe("Taken.");
    expect(error.status).toBe(400);
    expect(error.fieldErrors).toEqual({ email: ["Taken."], password: ["Short."] });
  });

  it("an HTML error page yields the status text and no field errors", async () => {
    const { client } = setup(() => new Response("<h1>oops</h1>", { status: 502, statusText: "Bad Gateway" }));
    const error = (await client.request("x/").catch((e) => e)) as HttpError;
    expect(error.message).toBe("API Error: Bad Gateway");
    expect(error.fieldErrors).toBeUndefined();
  });

  it("a 401 to a request without a token is an ordinary error and never refreshes", async () => {
    const { client, calls } = setup(() => json({ detail: "Invalid credentials" }, 401, "Unauthorized"));
    const listener = vi.fn();
    window.addEventListener(SESSION_EXPIRED_EVENT, listener);
    await expect(client.login("a@b.c", "x")).rejects.toThrow("Invalid credentials");
    expect(calls).toHaveLength(1);
    expect(listener).not.toHaveBeenCalled();
    window.removeEventListener(SESSION_EXPIRED_EVENT, listener);
  });

  it("refreshes once on 401 and repeats the request with the new token", async () => {
    const { client, calls, tokens } = setup((call) => {
      if (call.url.endsWith("token/refresh/")) return json({ access: "new" });
      return header(call, "Authorization") === "Bearer new" ? json({ user: USER }) : json({}, 401);
    });
    tokens.setTokens("old", "ref");
    await expect(client.getProfile()).resolves.toEqual(USER);
    expect(calls.map((c) => c.url.replace("http://svc.test/api/", ""))).toEqual([
      "auth/profile/",
      "token/refresh/",
      "auth/profile/",
    ]);
    const refresh = calls[1];
    expect(refresh.init.headers).toEqual({ "Content-Type": "application/json" });
    expect(JSON.parse(String(refresh.init.body))).toEqual({ refresh: "ref" });
    // The refresh answer had no new refresh token: the old one stays.
    expect(tokens.getRefreshToken()).toBe("ref");
    expect(tokens.getAccessToken()).toBe("new");
  });

  it("two concurrent 401s share one refresh call", async () => {
    const { client, calls, tokens } = setup(async (call) => {
      if (call.url.endsWith("token/refresh/")) {
        await new Promise((r) => setTimeout(r, 5));
        return json({ access: "new", refresh: "ref2" });
      }
      return header(call, "Authorization") === "Bearer new" ? json([]) : json({}, 401);
    });
    tokens.setTokens("old", "ref");
    await Promise.all([client.listAreas(), client.listActivities()]);
    expect(calls.filter((c) => c.url.endsWith("token/refresh/"))).toHaveLength(1);
    expect(tokens.getRefreshToken()).toBe("ref2");
  });

  it("a second 401 ends the session once and moves to /signin after 100 ms", async () => {
    vi.useFakeTimers();
    const { client, tokens, replaceLocation } = setup((call) =>
      call.url.endsWith("token/refresh/") ? json({ access: "new" }) : json({}, 401),
    );
    tokens.setTokens("old", "ref");
    const listener = vi.fn();
    window.addEventListener(SESSION_EXPIRED_EVENT, listener);
    const error = await client.listAreas().catch((e) => e);
    expect(isSessionExpiredError(error)).toBe(true);
    expect(error.message).toBe("Session expired");
    expect(listener).toHaveBeenCalledTimes(1);
    expect(tokens.getAccessToken()).toBeNull();
    vi.advanceTimersByTime(99);
    expect(replaceLocation).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(replaceLocation).toHaveBeenCalledWith("/signin");

    // Afterwards a request with a token fails at once, without sending.
    tokens.setTokens("again", "r");
    await expect(client.listAreas()).rejects.toThrow("Session expired");
    expect(listener).toHaveBeenCalledTimes(1);
    window.removeEventListener(SESSION_EXPIRED_EVENT, listener);
  });

  it("does not redirect when already on a sign-in path, and clears the mark on sign-in", async () => {
    vi.useFakeTimers();
    const { client, tokens, replaceLocation, setPath } = setup((call) =>
      call.url.endsWith("auth/login/") ? json({ tokens: { access: "a", refresh: "r" }, user: USER }) : json({}, 401),
    );
    setPath("/signin");
    tokens.setTokens("old", "");
    await expect(client.listAreas()).rejects.toThrow("Session expired");
    vi.advanceTimersByTime(200);
    expect(replaceLocation).not.toHaveBeenCalled();
    expect(client.isSessionExpired()).toBe(true);
    await client.login("a", "b");
    expect(client.isSessionExpired()).toBe(false);
  });

  it("with no refresh token stored a 401 ends the session without a refresh call", async () => {
    const { client, calls, tokens } = setup(() => json({}, 401));
    localStorage.setItem("access_token", "tok");
    expect(tokens.getRefreshToken()).toBeNull();
    await expect(client.listAreas()).rejects.toThrow("Session expired");
    expect(calls).toHaveLength(1);
  });

  it("times out after 10 seconds and marks the service unreachable", async () => {
    vi.useFakeTimers();
    const { client, connectivity } = setup(
      (call) =>
        new Promise<Response>((_resolve, reject) =>
          call.init.signal!.addEventListener("abort", () => reject(new DOMException("aborted", "AbortError"))),
        ),
    );
    const pending = client.getTimeEntriesByDate("2025-03-01").catch((e) => e);
    await vi.advanceTimersByTimeAsync(10_000);
    const error = await pending;
    expect(error.message).toBe("Request timeout: time-tracking/entries/by-date/?date=2025-03-01");
    expect(connectivity.isOnline()).toBe(false);
  });

  it("re-raises a network failure unchanged and marks the service unreachable; any answer marks it reachable", async () => {
    let fail = true;
    const { client, connectivity } = setup(() => {
      if (fail) throw new TypeError("Failed to fetch");
      return json({ detail: "no" }, 404);
    });
    const error = await client.listAreas().catch((e) => e);
    expect(error).toBeInstanceOf(TypeError);
    expect(error.message).toBe("Failed to fetch");
    expect(connectivity.isOnline()).toBe(false);
    fail = false;
    await expect(client.listAreas()).rejects.toThrow("no");
    expect(connectivity.isOnline()).toBe(true);
  });

  it("sends a read answered 503 again after a pause, a bounded number of times; never a write", async () => {
    vi.useFakeTimers();
    const unavailable = () => json({ detail: "The service is busy. Try again shortly." }, 503, "Service Unavailable");
    let answers = [unavailable(), json([])];
    const { client, calls } = setup(() => answers.shift() ?? unavailable());
    const read = client.listAreas();
    await vi.advanceTimersByTimeAsync(5_000);
    await expect(read).resolves.toEqual([]);
    expect(calls).toHaveLength(2);

    answers = [];
    calls.length = 0;
    const failing = client.listAreas().catch((e) => e);
    await vi.advanceTimersByTimeAsync(5_000);
    expect(await failing).toMatchObject({ status: 503 });
    expect(calls).toHaveLength(3);

    calls.length = 0;
    await expect(client.stopTracking()).rejects.toMatchObject({ status: 503 });
    expect(calls).toHaveLength(1);
  });

  it("sends nothing while forced offline", async () => {
    const { client, calls, connectivity } = setup(() => json([]));
    connectivity.setForcedOffline(true);
    const error = await client.listActivities().catch((e) => e);
    expect(error.message).toBe("Forced offline (developer settings): activities/");
    expect(error).toBeInstanceOf(TypeError);
    expect(calls).toHaveLength(0);
  });
});

describe("base URL and live address", () => {
  beforeEach(() => {
    delete window.__ORVELLA__;
  });

  it("uses a trimmed developer override only while developer mode is on", () => {
    const { client, dev } = setup(() => json(null));
    expect(client.getBaseURL()).toBe("http://svc.test/api/");
    localStorage.setItem("qz_dev_api_url", "  http://192.168.1.5:8000/api/  ");
    expect(client.getBaseURL()).toBe("http://svc.test/api/");
    dev.setDevMode(true);
    expect(client.getBaseURL()).toBe("http://192.168.1.5:8000/api/");
    expect(client.getWebSocketURL()).toBe("ws://192.168.1.5:8000/ws/time-tracking/");
  });

  it.each([
    ["https://api.example.com/api/", "wss://api.example.com/ws/time-tracking/"],
    ["http://127.0.0.1:8000/api", "ws://127.0.0.1:8000/ws/time-tracking/"],
  ])("%s gives %s", (base, ws) => {
    expect(setup(() => json(null), base).client.getWebSocketURL()).toBe(ws);
  });

  it("inside the shell ignores the construction base and reports the host kind", async () => {
    window.__ORVELLA__ = {} as never;
    const { client, calls } = setup(() => json(null), "http://elsewhere/api/");
    expect(client.getBaseURL()).not.toBe("http://elsewhere/api/");
    await client.request("x/");
    expect(header(calls[0], "X-Client-Type")).toMatch(/^(windows|macos|linux|desktop)$/);
    delete window.__ORVELLA__;
  });
});

describe("message extraction", () => {
  it.each([
    [{ detail: "", message: "From message" }, "From message"],
    [{ email: ["Bad email"], password: ["Bad password"] }, "Bad email"],
    [{ non_field_errors: ["Nope"], detail: ["Detail first"] }, "Detail first"],
    [{ name: [], title: ["Title taken"] }, "Title taken"],
    [{ count: 3, note: "plain text" }, "plain text"],
    [{ detail: 42 }, "API Error: Conflict"],
    [[], "API Error: Conflict"],
    [undefined, "API Error: Conflict"],
  ])("%j → %s", (body, message) => {
    expect(extractErrorMessage(body, "Conflict")).toBe(message);
  });
});

describe("operations", () => {
  it("builds queries in the documented order", async () => {
    const { client, calls } = setup((call) =>
      call.url.includes("history/")
        ? json(HISTORY)
        : call.url.includes("statistics/")
          ? json(REPORT)
          : new Response(null, { status: 204 }),
    );
    await client.getStatistics({
      groupBy: "area",
      periodType: "custom",
      startDate: "2025-01-01",
      endDate: "2025-01-31",
      date: "ignored",
      weekStartDay: 1,
      percentageBase: "all_time",
    });
    await client.getStatisticsHistory({ itemType: "activity", itemId: 4, periodType: "week", count: 0, offset: 0 });
    await client.deleteActivity(9, "soft");
    await client.deleteActivity(9, "hard");
    expect(calls.map((c) => c.url.replace("http://svc.test/api/", ""))).toEqual([
      "statistics/?group_by=area&period_type=custom&start_date=2025-01-01&end_date=2025-01-31&week_start_day=1&percentage_base=all_time",
      "statistics/history/?item_type=activity&item_id=4&period_type=week",
      "activities/9/?keep_entries=true",
      "activities/9/?force=true",
    ]);
  });

  it("a refused delete carries time_entry_count in fieldErrors", async () => {
    const { client } = setup(() => json({ detail: "Has entries", time_entry_count: 3 }, 409, "Conflict"));
    const error = (await client.deleteActivity(1).catch((e) => e)) as HttpError;
    expect(error.fieldErrors?.time_entry_count).toBe(3);
  });
});

describe("the message a screen shows for a failure", () => {
  const unreachable = "Can't reach the Orvella service. Check that it is running and try again.";
  it.each([
    ["a browser transport failure", new TypeError("Failed to fetch"), unreachable],
    ["a timeout", new TimeoutError("auth/login/"), unreachable],
    ["a 5xx without a message", new HttpError("API Error: Internal Server Error", 500), unreachable],
    ["a 5xx with the service's words", new HttpError("Database is busy.", 503), "Database is busy."],
    ["a refusal", new HttpError("Invalid email or password.", 400), "Invalid email or password."],
  ])("%s", (_case, error, expected) => {
    expect(userFacingMessage(error)).toBe(expected);
  });
});

describe("answers of the wrong shape", () => {
  const release = { version: "2.1.0", download_url: "u" };
  it.each([
    {
      call: (c: ApiClient) => c.login("a@b.c", "pw"),
      answer: { tokens: { access: "a" }, user: USER },
      endpoint: "auth/login/",
      path: "tokens.refresh",
    },
    {
      call: (c: ApiClient) => c.listActivities(),
      answer: [ACTIVITY, { ...ACTIVITY, assignments: [{ area_id: 1, percentage: "50" }] }],
      endpoint: "activities/",
      path: "[1].assignments[0].percentage",
    },
    {
      call: (c: ApiClient) => c.getStatistics({ groupBy: "area", periodType: "day", date: "2025-03-01" }),
      answer: { ...REPORT, items: [{ id: null, name: "Unassigned", minutes: 5, percentage: 100, color: null }] },
      endpoint: "statistics/",
      path: "items[0].color",
    },
    {
      call: (c: ApiClient) => c.getCurrentTracking(),
      answer: { ...ENTRY, id: "5" },
      endpoint: "time-tracking/current/",
      path: "id",
    },
    {
      call: (c: ApiClient) => c.switchTracking(2),
      answer: { old_entry: ENTRY },
      endpoint: "time-tracking/switch/",
      path: "new_entry",
    },
    { call: (c: ApiClient) => c.createArea({ name: "Work" }), answer: undefined, endpoint: "areas/", path: "" },
    {
      call: (c: ApiClient) => c.getDesktopVersion(),
      answer: { linux: release, windows: release },
      endpoint: "desktop-version/",
      path: "macos",
    },
  ])(
    "$endpoint: a wrong $path is refused, naming the endpoint and the field",
    async ({ call, answer, endpoint, path }) => {
      const { client, connectivity } = setup(() =>
        answer === undefined ? new Response(null, { status: 204 }) : json(answer),
      );
      const error = (await call(client).catch((e) => e)) as InvalidResponseError;
      expect(error).toBeInstanceOf(InvalidResponseError);
      expect(error).toMatchObject({ kind: "invalid-response", endpoint, path });
      expect(error.message.startsWith(`Unexpected answer from ${endpoint}: ${path ? `${path}: ` : ""}`)).toBe(true);
      // A malformed answer is the service's fault, not a lost connection: offline fallbacks stay out.
      expect(error).not.toBeInstanceOf(TypeError);
      expect(connectivity.isOnline()).toBe(true);
    },
  );

  it("passes a well-formed answer on whole, fields the client does not read included", async () => {
    const { client } = setup((call) =>
      call.url.endsWith("areas/")
        ? json([{ id: 1, name: "Work", color: null, order: 0 }])
        : json({ user: { ...USER, date_joined: AT } }),
    );
    await expect(client.listAreas()).resolves.toEqual([{ id: 1, name: "Work", color: null, order: 0 }]);
    await expect(client.getProfile()).resolves.toEqual({ ...USER, date_joined: AT });
  });

  it("a refresh answer without an access token ends the session", async () => {
    const { client, tokens } = setup((call) =>
      call.url.endsWith("token/refresh/") ? json({ access: "", refresh: "r2" }) : json({}, 401),
    );
    vi.spyOn(console, "error").mockImplementation(() => {});
    tokens.setTokens("old", "ref");
    await expect(client.listAreas()).rejects.toThrow("Session expired");
    expect(console.error).toHaveBeenCalledWith(
      "Token refresh error:",
      expect.stringContaining("token/refresh/: access"),
    );
  });
});
