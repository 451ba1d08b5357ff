import { describe, expect, it } from "vitest";
import { tileName } from "./tileName";

describe("tileName", () => {
  it.each([
    [{ running: true, seconds: 3725 }, "Reading, running, 1 hour 2 minutes"],
    [
      { running: false, seconds: 1200, goal: { type: "maximum", minutes: 120 } },
      "Reading, 20 minutes today, maximum 2 hours",
    ],
    [{ running: false, seconds: 0 }, "Reading"],
    [{ running: false, seconds: 0, goal: { type: "minimum", minutes: 90 } }, "Reading, minimum 1 hour 30 minutes"],
    [{ running: true, seconds: 0 }, "Reading, running"],
    [{ running: true, seconds: 59 }, "Reading, running, less than a minute"],
    [
      { running: true, seconds: 61, goal: { type: "exact", minutes: 1 } },
      "Reading, running, 1 minute, exactly 1 minute",
    ],
    [{ running: false, seconds: 7200, period: "week" }, "Reading, 2 hours this week"],
    [{ running: true, seconds: 7260, period: "month" }, "Reading, running, 2 hours 1 minute this month"],
  ] as const)("%j reads %s", (input, expected) => {
    expect(tileName({ name: "Reading", period: "day", goal: null, ...input })).toBe(expected);
  });

  it("keeps the same name for every second of a minute", () => {
    const names = new Set(
      Array.from({ length: 60 }, (_, s) =>
        tileName({ name: "A", running: true, seconds: 120 + s, period: "day", goal: null }),
      ),
    );
    expect([...names]).toEqual(["A, running, 2 minutes"]);
  });
});
