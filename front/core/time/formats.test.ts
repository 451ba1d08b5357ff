import { describe, expect, it } from "vitest";
import { formatRunningClock, formatSecondsDuration } from "./durations";

describe("one duration format per place", () => {
  it.each([
    [0, "0:00:00", "0s"],
    [16, "0:00:16", "16s"],
    [435, "0:07:15", "7m 15s"],
    [3600, "1:00:00", "1h 0m 0s"],
    [15554, "4:19:14", "4h 19m 14s"],
    [12614, "3:30:14", "3h 30m 14s"],
  ])("%i s: clock %s, total %s", (seconds, clock, total) => {
    expect(formatRunningClock(seconds)).toBe(clock);
    expect(formatSecondsDuration(seconds)).toBe(total);
  });
});
