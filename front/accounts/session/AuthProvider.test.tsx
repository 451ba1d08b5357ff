import { act, render } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { SESSION_EXPIRED_EVENT } from "@front/core/api/ApiClient";
import { dataCache } from "@front/core/cache/DataCache";
import { AuthProvider, authNavigation, useAuth, type AuthContextValue } from "./AuthProvider";

const USER = { id: 7, email: "a@b.c", timezone: "UTC" };

function jwt(expInSeconds: number): string {
  const part = (o: object) => btoa(JSON.stringify(o)).replace(/=+$/, "");
  return `${part({ alg: "HS256" })}.${part({ exp: Math.floor(Date.now() / 1000) + expInSeconds })}.sig`;
}

type Route = (path: string, init: RequestInit) => Response | Promise<Response>;
let route: Route;
let paths: string[];

const respond = (body: unknown, status = 200) => new Response(JSON.stringify(body), { status });

function store(access: string | null, refresh: string | null, user: unknown) {
  if (access) localStorage.setItem("access_token", access);
  if (refresh) localStorage.setItem("refresh_token", refresh);
  if (user !== undefined) localStorage.setItem("user_data", typeof user === "string" ? user : JSON.stringify(user));
}

async function mount(): Promise<() => AuthContextValue> {
  let latest!: AuthContextValue;
  function Probe() {
    latest = useAuth();
    return null;
  }
  render(
    <AuthProvider>
      <Probe />
    </AuthProvider>,
  );
  await vi.waitFor(() => expect(latest.isInitializing).toBe(false));
  return () => latest;
}

beforeEach(() => {
  paths = [];
  route = () => respond({ user: USER });
  vi.stubGlobal(
    "fetch",
    vi.fn(async (url: string, init: RequestInit) => {
      const path = String(url).replace(/^.*\/api\//, "");
      paths.push(path);
      return route(path, init);
    }),
  );
  vi.spyOn(console, "error").mockImplementation(() => {});
});

afterEach(() => {
  vi.unstubAllGlobals();
  window.dispatchEvent(new Event("online"));
});

function offline() {
  vi.spyOn(navigator, "onLine", "get").mockReturnValue(false);
}

describe("start-up", () => {
  it("an unexpired token with a cached user opens signed in; a failing profile fetch is only logged", async () => {
    store(jwt(3600), "r", USER);
    route = () => {
      throw new TypeError("Failed to fetch");
    };
    const auth = await mount();
    expect(auth()).toMatchObject({ isAuthenticated: true, user: USER });
    await vi.waitFor(() => expect(console.error).toHaveBeenCalledWith("Failed to refresh profile:", expect.anything()));
    expect(localStorage.getItem("access_token")).not.toBeNull();
  });

  it("an expired token without a network opens signed in and tries no refresh", async () => {
    offline();
    const access = jwt(-60);
    store(access, "r", USER);
    const auth = await mount();
    expect(auth()).toMatchObject({ isAuthenticated: true, tokens: { access, refresh: "r" } });
    expect(paths).toEqual([]);
  });

  it("an expired token whose refresh the service refuses clears the session", async () => {
    store(jwt(-60), "r", USER);
    route = (path) => (path === "token/refresh/" ? respond({ detail: "bad" }, 401) : respond({ user: USER }));
    const auth = await mount();
    expect(auth().isAuthenticated).toBe(false);
    expect(localStorage.getItem("access_token")).toBeNull();
    expect(localStorage.getItem("user_data")).toBeNull();
  });

  it("an expired token with a working refresh signs in with the new tokens and profile", async () => {
    store(jwt(-60), "r", USER);
    route = (path) =>
      path === "token/refresh/"
        ? respond({ access: "new-access", refresh: "new-refresh" })
        : respond({ user: { ...USER, email: "n@e.w" } });
    const auth = await mount();
    expect(auth()).toMatchObject({
      isAuthenticated: true,
      tokens: { access: "new-access", refresh: "new-refresh" },
      user: { email: "n@e.w" },
    });
  });

  it.each([
    ["a token without a cached user", () => store(jwt(3600), "r", undefined)],
    ["corrupt user JSON", () => store(jwt(3600), "r", "{not json")],
  ])("%s leaves the user signed out", async (_name, arrange) => {
    arrange();
    const auth = await mount();
    expect(auth().isAuthenticated).toBe(false);
  });
});

describe("sign-in family", () => {
  it.each([
    ["login", (a: AuthContextValue) => a.login("e", "p"), "Login failed"],
    [
      "signup",
      (a: AuthContextValue) => a.signup({ email: "e", password: "p", password_confirm: "p", turnstile_token: "t" }),
      "Signup failed",
    ],
    ["google", (a: AuthContextValue) => a.loginWithGoogle("id"), "Google login failed"],
    [
      "google code",
      (a: AuthContextValue) => a.loginWithGoogleCode("c", "http://127.0.0.1:21849/"),
      "Google login failed",
    ],
    ["apple", (a: AuthContextValue) => a.loginWithApple("id", "F", "L"), "Apple login failed"],
    ["apple code", (a: AuthContextValue) => a.loginWithAppleCode("c", "r", "cid"), "Apple login failed"],
  ])("%s without a message falls back to its text", async (_name, call, fallback) => {
    route = () => respond({}, 400);
    const auth = await mount();
    route = () => {
      throw new Error("");
    };
    await act(async () => {
      await expect(call(auth())).rejects.toBeDefined();
    });
    expect(auth()).toMatchObject({ error: fallback, isLoading: false, isAuthenticated: false });
  });

  it("a successful Google sign-in stores tokens, user and social account", async () => {
    const auth = await mount();
    route = () =>
      respond({ tokens: { access: "a", refresh: "r" }, user: USER, social_account: { provider: "google" } });
    await act(() => auth().loginWithGoogleCode("code", "http://127.0.0.1:21849/"));
    expect(auth()).toMatchObject({ isAuthenticated: true, socialAccount: { provider: "google" } });
    expect(JSON.parse(localStorage.getItem("social_account")!)).toEqual({ provider: "google" });
    expect(localStorage.getItem("access_token")).toBe("a");
  });

  it("a storage that cannot be written fails the sign-in with the storage's message", async () => {
    const auth = await mount();
    route = () => respond({ tokens: { access: "a", refresh: "r" }, user: USER });
    vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new Error("The quota has been exceeded.");
    });
    await act(async () => {
      await expect(auth().login("e", "p")).rejects.toThrow("The quota has been exceeded.");
    });
    expect(auth().error).toBe("The quota has been exceeded.");
  });
});

describe("sign-out and expiry", () => {
  it("logout clears the session and the cache even when the service fails", async () => {
    store(jwt(3600), "r", USER);
    const auth = await mount();
    localStorage.setItem("posthog_identity_a@b.c", "{}");
    route = () => {
      throw new TypeError("Failed to fetch");
    };
    const clear = vi.spyOn(dataCache, "clearCache");
    await act(() => auth().logout());
    expect(auth().isAuthenticated).toBe(false);
    expect(localStorage.getItem("access_token")).toBeNull();
    expect(localStorage.getItem("posthog_identity_a@b.c")).toBeNull();
    expect(clear).toHaveBeenCalled();
  });

  it("the session-expired event signs out, empties the cache and loads /signin", async () => {
    store(jwt(3600), "r", USER);
    const auth = await mount();
    const load = vi.spyOn(authNavigation, "loadSignIn").mockImplementation(() => {});
    const clear = vi.spyOn(dataCache, "clearCache");
    act(() => {
      window.dispatchEvent(new Event(SESSION_EXPIRED_EVENT));
    });
    expect(auth()).toMatchObject({ isAuthenticated: false, isInitializing: false, user: null });
    expect(clear).toHaveBeenCalled();
    expect(load).toHaveBeenCalled();
  });

  it("useAuth outside the provider fails with its message", () => {
    function Bad() {
      useAuth();
      return null;
    }
    expect(() => render(<Bad />)).toThrow("useAuth must be used within an AuthProvider");
  });
});
