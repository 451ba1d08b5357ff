import { describe, expect, it, vi } from "vitest";
import { ConnectivityState } from "./ConnectivityState";
import { DevSettings } from "./DevSettings";
import { TokenStore } from "./TokenStore";

function b64url(text: string): string {
  return btoa(String.fromCharCode(...new TextEncoder().encode(text)))
    .replace(/\+/g, "-")
    .replace(/\//g, "_")
    .replace(/=+$/, "");
}

const header = b64url('{"alg":"HS256"}');
const nowSec = () => Math.floor(Date.now() / 1000);

describe("TokenStore expiry", () => {
  const store = new TokenStore();
  it.each([
    ["future exp", `${header}.${b64url(JSON.stringify({ exp: nowSec() + 600 }))}.s`, false],
    ["past exp", `${header}.${b64url(JSON.stringify({ exp: nowSec() - 1 }))}.s`, true],
    ["no exp", `${header}.${b64url("{}")}.s`, true],
    ["payload not base64url", `${header}.%%%.s`, true],
    ["payload not JSON", `${header}.${b64url("not json")}.s`, true],
    ["two parts", `${header}.${b64url("{}")}`, true],
    ["empty", "", true],
    [
      "utf-8 payload with - and _",
      `${header}.${b64url(JSON.stringify({ exp: nowSec() + 600, n: "Jürgen ÿ?>" }))}.s`,
      false,
    ],
  ])("%s", (_name, token, expired) => {
    expect(store.isTokenExpired(token)).toBe(expired);
  });

  it("decodeToken fails on a malformed token", () => {
    expect(() => store.decodeToken("a.b")).toThrow();
  });
});

describe("TokenStore session keys", () => {
  it("clearTokens removes all four keys, also when some are already absent", () => {
    const store = new TokenStore();
    store.setTokens("a", "r");
    store.setSocialAccount({ provider: "google" });
    store.clearTokens();
    for (const key of ["access_token", "refresh_token", "user_data", "social_account"]) {
      expect(localStorage.getItem(key)).toBeNull();
    }
    expect(() => store.clearTokens()).not.toThrow();
  });

  it("raises a failing write to the caller", () => {
    const store = new TokenStore();
    vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new Error("QuotaExceededError");
    });
    expect(() => store.setUser({ id: 1, email: "e", timezone: "UTC" })).toThrow("QuotaExceededError");
  });

  it("fills fields an older cached user lacks with their defaults", () => {
    const store = new TokenStore();
    localStorage.setItem("user_data", JSON.stringify({ id: 3, email: "a@b.c", use_areas: true }));
    expect(store.getUser()).toEqual({ id: 3, email: "a@b.c", use_areas: true, timezone: "UTC" });
    localStorage.setItem("user_data", "[1]");
    expect(() => store.getUser()).toThrow();
    localStorage.removeItem("user_data");
  });

  it("reads nothing from a storage that cannot be read", () => {
    const store = new TokenStore();
    vi.spyOn(Storage.prototype, "getItem").mockImplementation(() => {
      throw new Error("SecurityError");
    });
    expect(store.getAccessToken()).toBeNull();
    expect(new ConnectivityState(null).isForcedOffline()).toBe(false);
    expect(new DevSettings().isDevMode()).toBe(false);
  });
});

describe("ConnectivityState", () => {
  it("derives online from all three inputs and tells listeners only on change", () => {
    const target = new EventTarget() as Window;
    const state = new ConnectivityState(target);
    const listener = vi.fn();
    state.subscribe(listener);
    expect(state.isOnline()).toBe(true);

    state.reportServiceReachable(true);
    state.setForcedOffline(false);
    expect(listener).not.toHaveBeenCalled();

    state.reportServiceReachable(false);
    expect(state.isOnline()).toBe(false);
    expect(listener).toHaveBeenCalledTimes(1);

    // The "online" event clears an earlier unreachable mark without any request.
    target.dispatchEvent(new Event("online"));
    expect(state.isOnline()).toBe(true);
    expect(listener).toHaveBeenCalledTimes(2);

    target.dispatchEvent(new Event("offline"));
    expect(state.isOnline()).toBe(false);
    target.dispatchEvent(new Event("offline"));
    expect(listener).toHaveBeenCalledTimes(4);
  });

  it("keeps forced offline in storage across instances", () => {
    const state = new ConnectivityState(null);
    state.setForcedOffline(true);
    expect(localStorage.getItem("qz_dev_force_offline")).toBe("true");
    expect(new ConnectivityState(null).isOnline()).toBe(false);
    state.setForcedOffline(false);
    expect(localStorage.getItem("qz_dev_force_offline")).toBeNull();
  });
});

describe("DevSettings", () => {
  it("ignores the override while developer mode is off and removes it when turned off", () => {
    const dev = new DevSettings();
    dev.setOverride("  http://10.0.0.2:8000/api/  ");
    expect(localStorage.getItem("qz_dev_api_url")).toBe("http://10.0.0.2:8000/api/");
    expect(dev.getEffectiveOverride()).toBeNull();
    dev.setDevMode(true);
    expect(dev.getEffectiveOverride()).toBe("http://10.0.0.2:8000/api/");
    dev.setDevMode(false);
    expect(dev.getStoredOverride()).toBe("");
  });

  it("a blank override removes the key", () => {
    const dev = new DevSettings();
    dev.setOverride("x");
    dev.setOverride("   ");
    expect(localStorage.getItem("qz_dev_api_url")).toBeNull();
  });
});
