import { describe, expect, it } from "vitest";
import { type AwayContext, awayEdits, awayQuestion, awayText } from "./awayRules";

const at = (day: number, h: number, m: number) => new Date(2026, 0, day, h, m);
const running = { id: 7, activityId: 1, activityName: "Deep work", start: at(5, 9, 0) };
const base: AwayContext = {
  span: { from: at(5, 10, 0), to: at(5, 10, 30) },
  running,
  thresholdMs: 10 * 60_000,
  excludedActivityIds: [2],
  inPomodoroBreak: false,
};

describe("awayQuestion", () => {
  it.each([
    ["the detection is off", { thresholdMs: 0 }, "off"],
    ["a pomodoro break", { inPomodoroBreak: true }, "break"],
    ["stopped on another device while away", { running: null }, "nothing-runs"],
    [
      "switched on another device while away",
      { running: { ...running, id: 8, start: at(5, 10, 10) } },
      "changed-elsewhere",
    ],
    ["an activity that does not ask (Sleep)", { running: { ...running, activityId: 2 } }, "excluded"],
    ["shorter than the threshold", { span: { from: at(5, 10, 0), to: at(5, 10, 9) } }, "too-short"],
  ] as const)("skips %s", (_, change, reason) => {
    expect(awayQuestion({ ...base, ...change })).toEqual({ kind: "skip", reason });
  });

  it("asks about the span the entry ran while away, across midnight too", () => {
    const span = { from: at(5, 23, 50), to: at(6, 0, 20) };
    expect(awayQuestion({ ...base, span })).toEqual({
      kind: "ask",
      entryId: 7,
      activityId: 1,
      activityName: "Deep work",
      ...span,
    });
  });
});

describe("awayEdits", () => {
  const question = {
    kind: "ask",
    entryId: 7,
    activityId: 1,
    activityName: "Deep work",
    from: at(5, 23, 50),
    to: at(6, 0, 20),
  } as const;

  it.each([
    ["keep", { kind: "keep" }, []],
    // Away across midnight: the end is moved on the day the user left.
    [
      "stop",
      { kind: "stop", restart: false },
      [{ kind: "stop" }, { kind: "end-at", entryId: 7, at: at(5, 23, 50), selectedDate: "2026-01-05" }],
    ],
    [
      "stop and restart",
      { kind: "stop", restart: true },
      [
        { kind: "stop" },
        { kind: "end-at", entryId: 7, at: at(5, 23, 50), selectedDate: "2026-01-05" },
        { kind: "start", activityId: 1 },
      ],
    ],
    [
      "give to another",
      { kind: "give", activityId: 3 },
      [{ kind: "paint", activityId: 3, from: at(5, 23, 50), to: at(6, 0, 20) }],
    ],
    ["give to the same activity", { kind: "give", activityId: 1 }, []],
  ] as const)("%s", (_, choice, edits) => {
    expect(awayEdits(question, choice, at(5, 22, 0))).toEqual(edits);
  });

  it("deletes an entry that began as the user left instead of giving it no length", () => {
    expect(awayEdits(question, { kind: "stop", restart: false }, at(5, 23, 50))).toEqual([
      { kind: "stop" },
      { kind: "delete", entryId: 7 },
    ]);
  });
});

describe("awayText", () => {
  it.each([
    [at(5, 10, 5), at(5, 10, 30), "You were away 25 min (10:05–10:30)"],
    [at(5, 23, 0), at(6, 1, 0), "You were away 2 h (23:00–01:00)"],
    [at(5, 9, 0), at(5, 10, 15), "You were away 1 h 15 min (09:00–10:15)"],
  ])("%s", (from, to, text) => {
    expect(awayText({ from, to })).toBe(text);
  });
});
