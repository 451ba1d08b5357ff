import { describe, expect, it } from "vitest";
import { normalizeTimeZoneName } from "./deviceTimeZone";
import { zoneLabel, zonesDiffer } from "./timezoneMismatch";
import { weekStartDayFor } from "./weekStart";

describe("device time zone", () => {
  it.each([
    ["Europe/Berlin", "Europe/Berlin"],
    ["", "UTC"],
    ["+05", "Etc/GMT-5"],
    ["-03", "Etc/GMT+3"],
    ["+05:30", "UTC"],
    ["-0330", "UTC"],
    ["+00", "UTC"],
    ["+15", "UTC"],
    ["-13", "UTC"],
    ["+14", "Etc/GMT-14"],
  ])("%s → %s", (name, zone) => {
    expect(normalizeTimeZoneName(name)).toBe(zone);
  });
});

describe("time-zone mismatch", () => {
  const january = new Date(Date.UTC(2025, 0, 15));
  it.each([
    ["Europe/Berlin", "Europe/Paris", false],
    ["UTC", "Etc/GMT", false],
    ["Europe/Berlin", "Europe/Berlin", false],
    ["America/New_York", "Europe/Berlin", true],
    ["Europe/Berlin", "", false],
  ])("%s vs %s → %s", (device, profile, shown) => {
    expect(zonesDiffer(device, profile, january)).toBe(shown);
  });

  it("writes a zone as its last segment with its offset", () => {
    expect(zoneLabel("America/New_York", january)).toBe("New York (GMT-5)");
  });
});

describe("week start", () => {
  it.each([
    ["en-US", 0],
    ["en-GB", 1],
    ["de", 1],
    ["", 0],
    ["not a language!", 1],
  ])("%s starts on %i", (language, day) => {
    expect(weekStartDayFor(language)).toBe(day);
  });
});
