import { describe, expect, it, vi } from "vitest";
import type { ApiClient } from "../api/ApiClient";
import { analytics, appPlatform, forgetAnalyticsIdentity, identifyUser } from "./analytics";

describe("analytics", () => {
  it("makes no call at all while no analytics key is configured", async () => {
    const fetch = vi.fn();
    vi.stubGlobal("fetch", fetch);
    const client = { posthogIdentity: vi.fn() } as unknown as ApiClient;
    expect(analytics()).toBeNull();
    await identifyUser({ id: 1, email: "a@b.c", timezone: "UTC" }, client);
    expect(client.posthogIdentity).not.toHaveBeenCalled();
    expect(fetch).not.toHaveBeenCalled();
    vi.unstubAllGlobals();
  });

  it("sign-out removes every stored identity", () => {
    localStorage.setItem("posthog_identity_a@b.c", "{}");
    localStorage.setItem("posthog_identity_x@y.z", "{}");
    localStorage.setItem("theme", "dark");
    forgetAnalyticsIdentity();
    expect(Object.keys(localStorage)).toEqual(["theme"]);
  });

  it.each([
    ["Mozilla/5.0 (X11; Linux x86_64)", "linux"],
    ["Mozilla/5.0 (Linux; Android 14)", "web"],
    ["Mozilla/5.0 (Windows NT 10.0)", "windows"],
    ["Mozilla/5.0 (Macintosh; Intel Mac OS X)", "macos"],
  ])("%s → %s", (agent, platform) => {
    expect(appPlatform(agent)).toBe(platform);
  });
});
