import { describe, expect, it } from "vitest";
import { TapCounter } from "./unlockTaps";
import { compareVersions, platformKey, readVersionAnswer } from "./version";

describe("version comparison against 2.1.0", () => {
  it.each([
    ["2.1.1", true],
    ["2.2", true],
    ["3.0.0", true],
    ["2.1.0", false],
    ["2.0.9", false],
    ["2.1", false],
    ["2.10.0", true],
    ["2.x.9", false],
    ["", false],
  ])("%j is newer: %s", (latest, newer) => {
    expect(compareVersions(latest, "2.1.0") > 0).toBe(newer);
  });

  it("orders in both directions", () => {
    expect(compareVersions("1.9", "1.10")).toBe(-1);
    expect(compareVersions("1.10", "1.9")).toBe(1);
    expect(compareVersions("1.0.0.0", "1")).toBe(0);
  });
});

describe("update answer", () => {
  const linuxUA = "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15";
  it.each([
    ["Mozilla/5.0 (Macintosh; Intel Mac OS X 14_0)", "macos"],
    [linuxUA, "linux"],
    ["Mozilla/5.0 (Windows NT 10.0; Win64; x64)", "windows"],
  ])("platform of %s", (ua, key) => expect(platformKey(ua)).toBe(key));

  it("reads the platform's entry", () => {
    const answer = { linux: { version: "2.2.0", download_url: "https://x/linux" }, macos: { version: "9.0" } };
    expect(readVersionAnswer(answer, linuxUA)).toEqual({
      latestVersion: "2.2.0",
      downloadUrl: "https://x/linux",
      updateAvailable: true,
    });
    expect(readVersionAnswer({ linux: { version: "2.1.0" } }, linuxUA)?.updateAvailable).toBe(false);
  });

  it.each([[{ windows: { version: "3" } }], [null], [{ linux: "3.0" }], [{ linux: { version: 3 } }]])(
    "no entry for the platform in %j means no update",
    (answer) => expect(readVersionAnswer(answer, linuxUA)).toBeUndefined(),
  );
});

describe("developer unlock taps", () => {
  // Times of the taps in milliseconds; the sequence unlocks when the last tap answers true.
  it.each([
    ["seven quick taps", [0, 100, 200, 300, 400, 500, 600], [6]],
    ["each exactly 1500 ms apart", [0, 1500, 3000, 4500, 6000, 7500, 9000], [6]],
    ["six taps, a pause over 1.5 s, one more", [0, 100, 200, 300, 400, 500, 2001], []],
    ["a pause restarts the count", [0, 100, 200, 1800, 1900, 2000, 2100, 2200, 2300, 2400], [9]],
    ["fourteen quick taps unlock twice", Array.from({ length: 14 }, (_, i) => i * 10), [6, 13]],
  ])("%s", (_name, times, unlockAt) => {
    const counter = new TapCounter();
    const hits = times.flatMap((t, i) => (counter.tap(t) ? [i] : []));
    expect(hits).toEqual(unlockAt);
  });
});

describe("update check run", () => {
  const ua = "Mozilla/5.0 (X11; Linux x86_64)";
  it("keeps the earlier answer when the check fails or has no entry", async () => {
    const { INITIAL_UPDATE_STATE, runUpdateCheck } = await import("./updateCheck");
    const found = await runUpdateCheck(async () => ({ linux: { version: "2.1.1", download_url: "u" } }), ua, {
      ...INITIAL_UPDATE_STATE,
      checking: true,
    });
    expect(found).toMatchObject({ updateAvailable: true, latestVersion: "2.1.1", downloadUrl: "u", checking: false });
    const failed = await runUpdateCheck(async () => Promise.reject(new Error("offline")), ua, {
      ...found,
      checking: true,
    });
    expect(failed).toEqual({ ...found, checking: false });
    const missing = await runUpdateCheck(async () => ({ macos: { version: "9" } }), ua, INITIAL_UPDATE_STATE);
    expect(missing.updateAvailable).toBe(false);
  });
});

describe("developer endpoint mode", () => {
  it.each([
    ["", "production"],
    ["http://prod/api/", "production"],
    ["http://192.168.1.10:8000/api/", "local"],
    ["http://elsewhere:9000/api/", "manual"],
  ])("override %j -> %s", async (stored, mode) => {
    const { endpointModeOf } = await import("./devEndpoint");
    expect(endpointModeOf(stored, "http://prod/api/", "http://192.168.1.10:8000/api/")).toBe(mode);
  });

  it.each([
    ["2026-03-01T08:05:09.123Z", "2026-03-01 08:05:09"],
    ["2026-03-01T08:05:09Z", "2026-03-01 08:05:09"],
    [null, "open"],
  ])("queue time %j", async (iso, text) => {
    const { queueTime } = await import("./devEndpoint");
    expect(queueTime(iso)).toBe(text);
  });
});
