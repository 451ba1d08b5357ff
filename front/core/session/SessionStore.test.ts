// The session store without React: start-up restores from the real token store (jsdom's local
// storage), sign-in failures keep their fallbacks, and expiry signs out and leaves for /signin.
import { beforeEach, describe, expect, it, vi } from "vitest";
import type { ApiClient } from "../api/ApiClient";
import { SESSION_EXPIRED_EVENT } from "../api/ApiClient";
import type { User } from "../api/types";
import { TokenStore } from "../stores/TokenStore";
import { SessionStore } from "./SessionStore";

const USER = { id: 7, email: "a@b.c", timezone: "UTC" } as User;
const FRESH = { ...USER, email: "fresh@b.c" } as User;

function jwt(expInSeconds: number): string {
  const part = (o: object) => btoa(JSON.stringify(o)).replace(/=+$/, "");
  return `${part({ alg: "HS256" })}.${part({ exp: Math.floor(Date.now() / 1000) + expInSeconds })}.sig`;
}

let tokens: TokenStore;
let target: EventTarget;
let cleared: number;
let signInPages: number;
let reads: string[];

function session(api: Partial<ApiClient>, offline = false): SessionStore {
  return new SessionStore({
    api: api as ApiClient,
    tokens,
    cache: {
      clearCache: () => void cleared++,
      hydrateFromCache: async () => undefined,
      startCatalogue: () => void reads.push("catalogue"),
    },
    forgetAnalytics: () => undefined,
    timeZone: () => "UTC",
    deviceIsOffline: () => offline,
    loadSignIn: () => void signInPages++,
    target,
  });
}

beforeEach(() => {
  tokens = new TokenStore();
  target = new EventTarget();
  cleared = 0;
  signInPages = 0;
  reads = [];
  vi.spyOn(console, "error").mockImplementation(() => {});
});

describe("SessionStore start-up", () => {
  // The catalogue's reads start with the profile's whenever the profile is read (never after it),
  // and not at all without a token the service takes.
  it.each([
    ["a valid token signs in and takes the fresh profile", jwt(3600), true, false, true, FRESH.email, true],
    ["an expired token is refreshed, then the profile read", jwt(-60), true, false, true, FRESH.email, true],
    ["an expired token offline signs in from the stored user", jwt(-60), false, true, true, USER.email, false],
    ["an expired token that cannot be refreshed signs out", jwt(-60), false, false, false, null, false],
  ])("%s", async (_, access, refreshes, offline, signedIn, email, readsCatalogue) => {
    tokens.setTokens(access, "r");
    tokens.setUser(USER);
    const store = session(
      {
        getProfile: async () => {
          reads.push("profile");
          return FRESH;
        },
        refreshToken: async () => {
          if (refreshes) tokens.setTokens(jwt(3600), "r2");
          return refreshes;
        },
      },
      offline,
    );
    await store.start();
    expect(store.getState()).toMatchObject({ isAuthenticated: signedIn, isInitializing: false });
    expect(store.getState().user?.email ?? null).toBe(email);
    expect(tokens.getAccessToken() !== null).toBe(signedIn);
    expect(reads).toEqual(readsCatalogue ? ["catalogue", "profile"] : []);
  });
});

describe("SessionStore sign-in and expiry", () => {
  it.each([
    ["login", (s: SessionStore) => s.login("a@b.c", "x"), "Login failed"],
    ["Google", (s: SessionStore) => s.loginWithGoogle("t"), "Google login failed"],
    ["Apple", (s: SessionStore) => s.loginWithAppleCode("c", "r", "id"), "Apple login failed"],
  ])("a %s failure without a message keeps the fallback text and stays signed out", async (_, call, text) => {
    const fail = async () => {
      throw new Error("");
    };
    const store = session({ login: fail, googleLogin: fail, appleLoginWithCode: fail });
    await expect(call(store)).rejects.toThrow();
    expect(store.getState()).toMatchObject({ isAuthenticated: false, isLoading: false, error: text });
  });

  it("signs in, then on the client's expiry event clears the cache, signs out and loads /signin once", async () => {
    const store = session({
      login: async () => ({ tokens: { access: jwt(3600), refresh: "r" }, user: USER }),
    });
    const stop = store.followExpiry();
    await store.login("a@b.c", "x");
    expect(store.getState()).toMatchObject({ isAuthenticated: true, user: USER });
    target.dispatchEvent(new Event(SESSION_EXPIRED_EVENT));
    stop();
    target.dispatchEvent(new Event(SESSION_EXPIRED_EVENT));
    expect(store.getState()).toMatchObject({ isAuthenticated: false, user: null, tokens: null });
    expect([cleared, signInPages]).toEqual([1, 1]);
  });
});
