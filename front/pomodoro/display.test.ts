import { describe, expect, it } from "vitest";
import { isFlashing, ringFraction, sessionDots, sessionLine, timeText } from "./display";

describe("pomodoro display", () => {
  it.each([
    [0, "00:00"],
    [-500, "00:00"],
    [4200, "00:05"],
    [59_001, "01:00"],
    [25 * 60_000, "25:00"],
    [90 * 60_000, "90:00"],
    [120 * 60_000 + 1, "120:01"],
  ])("shows %i ms as %s", (ms, text) => expect(timeText(ms)).toBe(text));

  it.each([
    [4200, false, true],
    [5000, false, true],
    [5001, false, false],
    [0, false, false],
    [3000, true, false],
  ])("flashes at %i ms (paused %s): %s", (ms, paused, flashing) => expect(isFlashing(ms, paused)).toBe(flashing));

  it.each([
    [1, "focus", 4, ["current", "empty", "empty", "empty"]],
    [1, "short_break", 4, ["filled", "current", "empty", "empty"]],
    [4, "long_break", 4, ["filled", "filled", "filled", "filled"]],
    [3, "focus", 4, ["filled", "filled", "current", "empty"]],
  ] as const)("session %i in %s of %i: %j", (n, phase, count, dots) =>
    expect(sessionDots(n, phase, count)).toEqual(dots),
  );

  it("adds the series only after the first", () => {
    expect(sessionLine(1, 4, 1)).toBe("Session 1 of 4");
    expect(sessionLine(1, 4, 2)).toBe("Session 1 of 4 (series 2)");
  });

  it("clamps the ring", () => {
    expect([ringFraction(5, 0), ringFraction(15, 10), ringFraction(5, 10)]).toEqual([0, 1, 0.5]);
  });
});
