import { afterEach, describe, expect, it } from "vitest";
import { isConfirmed } from "./confirmation";
import { RESEND_COOLDOWN_KEY, readRemainingCooldown, startCooldown } from "./resendCooldown";
import { TIMEZONE_REGIONS, cityOf, filterTimezones, timezoneLabel } from "./timezones";
import { isVerifiedMessage, tokenFromPath } from "./verification";

describe("delete confirmation", () => {
  it.each([
    ["delete", true],
    ["Delete", false],
    [" delete", false],
    ["delete ", false],
    ["DELETE", false],
    ["", false],
  ])("%j -> %s", (input, expected) => expect(isConfirmed(input)).toBe(expected));
});

describe("resend cooldown storage", () => {
  afterEach(() => localStorage.clear());

  it("survives a reload: 30 s after starting, 30 s remain", () => {
    const t0 = 1_000_000;
    expect(startCooldown(t0)).toBe(60);
    expect(localStorage.getItem(RESEND_COOLDOWN_KEY)).toBe(String(t0 + 60_000));
    expect(readRemainingCooldown(t0 + 30_000)).toBe(30);
    expect(readRemainingCooldown(t0 + 30_001)).toBe(30); // rounded up
    expect(readRemainingCooldown(t0 + 59_999)).toBe(1);
  });

  it.each([
    ["expired", (t: number) => String(t - 1)],
    ["exactly now", (t: number) => String(t)],
    ["garbage", () => "soon"],
  ])("removes a %s value", (_name, value) => {
    const now = 5_000;
    localStorage.setItem(RESEND_COOLDOWN_KEY, value(now));
    expect(readRemainingCooldown(now)).toBe(0);
    expect(localStorage.getItem(RESEND_COOLDOWN_KEY)).toBeNull();
  });
});

describe("time zones", () => {
  it("offers 72 zones, 22 of them in Europe", () => {
    expect(TIMEZONE_REGIONS.flatMap((r) => r.zones)).toHaveLength(72);
    expect(filterTimezones("europe")).toEqual([TIMEZONE_REGIONS.find((r) => r.region === "Europe")]);
    expect(filterTimezones("  EUROPE ")[0].zones).toHaveLength(22);
  });

  it.each([
    ["new york", ["America/New_York"]],
    ["buenos", ["America/Argentina/Buenos_Aires"]],
    ["utc", ["UTC"]],
    ["nowhere-at-all", []],
  ])("search %j", (text, expected) => {
    expect(filterTimezones(text).flatMap((r) => r.zones)).toEqual(expected);
  });

  it.each([
    ["America/Argentina/Buenos_Aires", "Buenos Aires"],
    ["UTC", "UTC"],
    ["Asia/Hong_Kong", "Hong Kong"],
  ])("city of %s", (zone, city) => expect(cityOf(zone)).toBe(city));

  // "engine" uses the platform's "shortOffset" names; "worked out" stubs them away, as in the
  // desktop's web view, which has none. Neither leaves empty brackets.
  it.each([
    ["engine", "Europe/Berlin", "2026-01-15T12:00:00Z", "Berlin (GMT+1)"],
    ["engine", "Europe/Berlin", "2026-07-15T12:00:00Z", "Berlin (GMT+2)"],
    ["engine", "Asia/Kolkata", "2026-01-15T12:00:00Z", "Kolkata (GMT+5:30)"],
    ["engine", "Not/AZone", "2026-01-15T12:00:00Z", "AZone"],
    ["worked out", "UTC", "2026-01-15T12:00:00Z", "UTC (GMT)"],
    ["worked out", "Europe/Berlin", "2026-07-15T12:00:00Z", "Berlin (GMT+2)"],
    ["worked out", "Asia/Kolkata", "2026-01-15T12:00:00Z", "Kolkata (GMT+5:30)"],
    ["worked out", "America/New_York", "2026-01-15T12:00:00Z", "New York (GMT-5)"],
    ["worked out", "Not/AZone", "2026-01-15T12:00:00Z", "AZone"],
  ])("offset names by %s: %s at %s reads %s", (source, zone, at, label) => {
    const real = Intl.DateTimeFormat;
    if (source === "worked out")
      Intl.DateTimeFormat = function (locales?: string | string[], options?: Intl.DateTimeFormatOptions) {
        if (options?.timeZoneName === "shortOffset") throw new RangeError("timeZoneName");
        return new real(locales, options);
      } as unknown as typeof Intl.DateTimeFormat;
    try {
      expect(timezoneLabel(zone, new Date(at), "en-US")).toBe(label);
    } finally {
      Intl.DateTimeFormat = real;
    }
  });
});

describe("links", () => {
  it.each([
    ["/verify-email/abc", "abc"],
    ["/verify-email/a%20b%2Fc/extra", "a b/c"],
    ["/verify-email", "fallback"],
    ["/verify-email/", "fallback"],
    ["/verify-email/%E0%A4%A", "%E0%A4%A"],
  ])("token of %s", (path, expected) => {
    expect(tokenFromPath(path, "/verify-email/", "fallback")).toBe(expected);
  });

  it.each([
    ["Email verified successfully", true],
    ["Already VERIFIED", true],
    ["Token invalid", false],
    [undefined, false],
  ])("message %j counts as success: %s", (message, expected) => {
    expect(isVerifiedMessage(message)).toBe(expected);
  });
});
