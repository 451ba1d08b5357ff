import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { User } from "@front/core/api/types";
import { PomodoroMachine } from "./PomodoroMachine";
import { POMODORO_STATE_KEY, type ActivePomodoroState } from "./record";

const MIN = 60_000;
const T0 = Date.parse("2026-03-02T09:00:00.000Z");

function setup(profile: Partial<User> = {}, current: number | null = 7) {
  const sent: { type: string; state: ActivePomodoroState & { active: boolean } }[] = [];
  const switches: number[] = [];
  const played: string[] = [];
  const haptics: string[] = [];
  const tracked = { id: current };
  const user = { id: 1, email: "a@b.c", timezone: "UTC", ...profile } as User;
  const deps = {
    getUser: () => user,
    currentActivityId: () => tracked.id,
    switchTracking: async (id: number) => {
      switches.push(id);
      tracked.id = id;
    },
    send: (message: Record<string, unknown>) => sent.push(message as (typeof sent)[number]),
    refreshProfile: async () => undefined,
    sounds: { preload: vi.fn(), play: (id: string) => played.push(id) },
    haptic: (kind: string) => haptics.push(kind),
  };
  const machine = new PomodoroMachine(deps);
  const reload = () => {
    machine.dispose();
    const next = new PomodoroMachine(deps);
    next.restoreFromStorage();
    return next;
  };
  return { machine, sent, switches, played, haptics, tracked, deps, reload, last: () => sent[sent.length - 1].state };
}

const phases = (sent: { state: ActivePomodoroState }[]) =>
  sent.map((m) => `${m.state.phase}:${m.state.sessionNumber}/${m.state.seriesNumber}`);

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(T0);
});
afterEach(() => vi.useRealTimers());

const quick = {
  pomodoro_focus_duration: 2,
  pomodoro_short_break_duration: 1,
  pomodoro_long_break_duration: 3,
  pomodoro_prompt_activity_switch: false,
};

describe("automatic phase changes", () => {
  it.each([
    {
      every: 4,
      expected: [
        "focus:1/1",
        "short_break:1/1",
        "focus:2/1",
        "short_break:2/1",
        "focus:3/1",
        "short_break:3/1",
        "focus:4/1",
        "long_break:4/1",
        "focus:1/2",
      ],
    },
    { every: 1, expected: ["focus:1/1", "long_break:1/1", "focus:1/2", "long_break:1/2", "focus:1/3"] },
  ])("runs the series with $every session(s) before the long break", async ({ every, expected }) => {
    const t = setup({ ...quick, pomodoro_sessions_before_long_break: every });
    t.machine.startPomodoro();
    while (t.sent.length < expected.length) await vi.advanceTimersByTimeAsync(1000);
    expect(phases(t.sent)).toEqual(expected);
    // With no preferred break activity the break keeps focus tracked; focus switches back to it.
    expect(t.switches.every((id) => id === 7)).toBe(true);
    expect(t.played.filter((s) => s === "achievement").length).toBe(expected.filter((p) => p.includes("break")).length);
  });

  it("does not switch tracking at start and records the tracked activity as focus", () => {
    const t = setup();
    t.machine.startPomodoro();
    expect(t.switches).toEqual([]);
    expect(t.last()).toMatchObject({
      active: true,
      phase: "focus",
      isPaused: false,
      focusActivityId: 7,
      breakActivityId: null,
      preferredBreakActivityId: null,
      sessionNumber: 1,
      seriesNumber: 1,
      phaseStartTime: "2026-03-02T09:00:00.000Z",
      phaseDurationMs: 25 * MIN,
      focusDurationMs: 25 * MIN,
      soundBreakEnd: "gentle-alarm",
    });
    expect(t.last()).not.toHaveProperty("extensionMs");
    expect(t.haptics).toEqual(["medium"]);
    expect(JSON.parse(localStorage.getItem(POMODORO_STATE_KEY)!)).toEqual(t.last());
  });

  it("extends the phase in extend mode: 25, then 30, then 35 minutes, with only the extra-time sound", async () => {
    const t = setup({ pomodoro_auto_switch_mode: false });
    t.machine.startPomodoro();
    await vi.advanceTimersByTimeAsync(25 * MIN);
    expect(t.machine.getState()).toMatchObject({
      phase: "focus",
      extensionMs: 5 * MIN,
      totalMs: 30 * MIN,
      remainingMs: 5 * MIN,
    });
    expect(t.last()).toMatchObject({ phaseDurationMs: 5 * MIN, originalDurationMs: 30 * MIN, extensionMs: 5 * MIN });
    await vi.advanceTimersByTimeAsync(5 * MIN);
    expect(t.machine.getState()).toMatchObject({ extensionMs: 10 * MIN, totalMs: 35 * MIN });
    expect(t.played).toEqual(["sorted", "sorted"]);
    expect(t.switches).toEqual([]);
  });

  it("uses the profile's extra break minutes during a break", async () => {
    const t = setup({
      pomodoro_auto_switch_mode: false,
      pomodoro_extra_break_minutes: 2,
      pomodoro_prompt_activity_switch: false,
    });
    t.machine.startPomodoro();
    await t.machine.skipToNext();
    await vi.advanceTimersByTimeAsync(5 * MIN);
    expect(t.machine.getState()).toMatchObject({ phase: "short_break", extensionMs: 2 * MIN, totalMs: 7 * MIN });
  });
});

describe("the prompt", () => {
  it("waits for a choice at the phase end and switches to the chosen activity", async () => {
    const t = setup();
    t.machine.startPomodoro();
    t.machine.minimize();
    await vi.advanceTimersByTimeAsync(25 * MIN);
    expect(t.machine.getState()).toMatchObject({
      pendingTransition: "short_break",
      isMinimized: false,
      remainingMs: 0,
    });
    expect(t.played).toEqual(["achievement"]);
    expect(t.haptics).toEqual(["medium", "success"]);
    expect(t.sent).toHaveLength(1);
    await t.machine.confirmTransition(11);
    expect(t.switches).toEqual([11]);
    expect(t.last()).toMatchObject({ phase: "short_break", breakActivityId: 11, preferredBreakActivityId: null });
    // Cancelling after a phase ran out leaves it at zero with no clock.
    await vi.advanceTimersByTimeAsync(5 * MIN);
    expect(t.machine.getState().pendingTransition).toBe("focus");
    t.machine.cancelTransition();
    await vi.advanceTimersByTimeAsync(10_000);
    expect(t.machine.getState()).toMatchObject({ pendingTransition: null, remainingMs: 0, phase: "short_break" });
  });

  it("skips to the long break with the prompt, then cancel continues with the time left", async () => {
    const t = setup({ pomodoro_sessions_before_long_break: 1 });
    t.machine.startPomodoro();
    await vi.advanceTimersByTimeAsync(10 * MIN);
    await t.machine.skipToNext();
    expect(t.machine.getState().pendingTransition).toBe("long_break");
    expect(t.sent).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(60_000);
    t.machine.cancelTransition();
    expect(t.machine.getState()).toMatchObject({ remainingMs: 15 * MIN, totalMs: 25 * MIN, pendingTransition: null });
    expect(t.played).toEqual([]);
  });

  it("keeps the paused time when a paused phase is skipped and the skip is cancelled", async () => {
    const t = setup();
    t.machine.startPomodoro();
    await vi.advanceTimersByTimeAsync(10 * MIN);
    t.machine.pause();
    await vi.advanceTimersByTimeAsync(60 * MIN);
    await t.machine.skipToNext();
    t.machine.cancelTransition();
    expect(t.machine.getState()).toMatchObject({ isPaused: false, remainingMs: 15 * MIN });
  });

  it("skips without the prompt at once, silently, clearing the extension", async () => {
    const t = setup({ pomodoro_auto_switch_mode: false, pomodoro_prompt_activity_switch: false });
    t.machine.startPomodoro();
    await vi.advanceTimersByTimeAsync(25 * MIN);
    t.played.length = 0;
    await t.machine.skipToNext();
    expect(t.machine.getState()).toMatchObject({
      phase: "short_break",
      extensionMs: 0,
      remainingMs: 5 * MIN,
      totalMs: 5 * MIN,
    });
    expect(t.played).toEqual([]);
  });

  it("skipTransition from a break starts focus without switching tracking", async () => {
    const t = setup();
    t.machine.startPomodoro();
    await t.machine.skipToNext();
    await t.machine.confirmTransition(3);
    await t.machine.skipToNext();
    await t.machine.skipTransition();
    expect(t.machine.getState()).toMatchObject({
      phase: "focus",
      sessionNumber: 2,
      focusActivityId: 7,
      breakActivityId: null,
    });
    expect(t.switches).toEqual([3]);
  });
});

describe("operations", () => {
  it("pause, reload, resume keeps the time left and the progress total", async () => {
    const t = setup({ pomodoro_auto_switch_mode: false });
    t.machine.startPomodoro();
    await vi.advanceTimersByTimeAsync(27 * MIN); // 2 minutes into the 5-minute extension
    t.machine.pause();
    const before = t.machine.getState();
    expect(before).toMatchObject({ isPaused: true, remainingMs: 3 * MIN, totalMs: 30 * MIN });
    await vi.advanceTimersByTimeAsync(60 * MIN);
    const again = t.reload();
    expect(again.getState()).toMatchObject({
      isActive: true,
      isPaused: true,
      remainingMs: 3 * MIN,
      totalMs: 30 * MIN,
      extensionMs: 5 * MIN,
    });
    again.resume();
    expect(again.getState()).toMatchObject({ isPaused: false, remainingMs: 3 * MIN, totalMs: 30 * MIN });
    await vi.advanceTimersByTimeAsync(MIN);
    expect(again.getState().remainingMs).toBe(2 * MIN);
  });

  it("restores a phase that ran out while closed at zero, with no sound, switch or broadcast", async () => {
    const t = setup({ pomodoro_prompt_activity_switch: false });
    t.machine.startPomodoro();
    t.machine.dispose();
    vi.setSystemTime(T0 + 40 * MIN);
    const sentBefore = t.sent.length;
    const again = t.reload();
    await vi.advanceTimersByTimeAsync(10_000);
    expect(again.getState()).toMatchObject({ isActive: true, phase: "focus", remainingMs: 0, totalMs: 25 * MIN });
    expect(t.sent).toHaveLength(sentBefore);
    expect([t.played, t.switches]).toEqual([[], []]);
  });

  it.each(["{not json", JSON.stringify({ active: false }), JSON.stringify({ active: true, phase: "nap" })])(
    "treats the stored record %s as no session",
    (text) => {
      localStorage.setItem(POMODORO_STATE_KEY, text);
      const t = setup();
      t.machine.restoreFromStorage();
      expect(t.machine.getState().isActive).toBe(false);
    },
  );

  it("restart during an extension starts the phase's own length again", async () => {
    const t = setup({ pomodoro_auto_switch_mode: false });
    t.machine.startPomodoro();
    await vi.advanceTimersByTimeAsync(26 * MIN);
    t.machine.restartPhase();
    expect(t.machine.getState()).toMatchObject({ extensionMs: 0, remainingMs: 25 * MIN, totalMs: 25 * MIN });
    expect(t.last()).not.toHaveProperty("originalDurationMs");
    expect(t.last()).not.toHaveProperty("extensionMs");
  });

  it("a break activity chosen during a break is used by later automatic breaks; one from the prompt is not", async () => {
    const t = setup({ ...quick, pomodoro_focus_duration: 1 });
    t.machine.startPomodoro();
    await vi.advanceTimersByTimeAsync(MIN);
    expect(t.machine.getState().phase).toBe("short_break");
    await t.machine.switchBreakActivity(9);
    expect(t.last()).toMatchObject({ breakActivityId: 9, preferredBreakActivityId: 9 });
    await vi.advanceTimersByTimeAsync(MIN); // focus 2, back to the focus activity
    await vi.advanceTimersByTimeAsync(MIN); // break 2 with the preferred activity
    expect(t.switches).toEqual([9, 7, 9]);
    expect(t.machine.getState()).toMatchObject({ phase: "short_break", breakActivityId: 9 });

    const p = setup({ pomodoro_focus_duration: 1 });
    p.machine.startPomodoro();
    await vi.advanceTimersByTimeAsync(MIN);
    await p.machine.confirmTransition(9);
    expect(p.last().preferredBreakActivityId).toBeNull();
  });

  it("switching the focus activity keeps the countdown and switches tracking", async () => {
    const t = setup();
    t.machine.startPomodoro();
    await vi.advanceTimersByTimeAsync(MIN);
    await t.machine.switchFocusActivity(4);
    expect(t.switches).toEqual([4]);
    expect(t.last()).toMatchObject({
      focusActivityId: 4,
      phaseStartTime: "2026-03-02T09:00:00.000Z",
      phaseDurationMs: 25 * MIN,
    });
    expect(t.last()).not.toHaveProperty("originalDurationMs");
  });

  it("a failing tracking switch does not undo the phase change", async () => {
    const t = setup({ ...quick });
    t.deps.switchTracking = () => Promise.reject(new Error("offline"));
    t.machine.startPomodoro();
    await t.machine.skipToNext();
    await t.machine.skipToNext();
    expect(t.machine.getState()).toMatchObject({ phase: "focus", sessionNumber: 2 });
  });

  it("stop and sign-out end the session and remove the stored record", () => {
    const t = setup();
    t.machine.openPomodoro();
    t.machine.startPomodoro();
    t.machine.openPomodoro();
    t.machine.exitPomodoro();
    expect(t.last()).toEqual({ active: false });
    expect(t.machine.getState()).toMatchObject({ isActive: false, isOpen: true, remainingMs: 0 });
    t.machine.startPomodoro();
    t.machine.accountChanged();
    expect(localStorage.getItem(POMODORO_STATE_KEY)).toBeNull();
    expect(t.machine.getState()).toMatchObject({ isActive: false, isOpen: false });
  });
});

describe("service messages", () => {
  const remote = (patch: Partial<ActivePomodoroState> = {}): ActivePomodoroState => ({
    active: true,
    phase: "focus",
    focusActivityId: 7,
    breakActivityId: null,
    sessionNumber: 1,
    seriesNumber: 1,
    phaseStartTime: new Date(Date.now()).toISOString(),
    phaseDurationMs: 25 * MIN,
    ...patch,
  });

  it("drops the echo of an own write within 2 s but always applies an answer", async () => {
    const t = setup();
    t.machine.startPomodoro();
    await vi.advanceTimersByTimeAsync(1500);
    t.machine.applyMessage({ type: "pomodoro_state_changed", state: remote({ phase: "short_break" }) });
    expect(t.machine.getState().phase).toBe("focus");
    t.machine.applyMessage({
      type: "pomodoro_state",
      state: remote({ phase: "short_break", phaseDurationMs: 5 * MIN }),
    });
    expect(t.machine.getState()).toMatchObject({ phase: "short_break", remainingMs: 5 * MIN });
    expect(t.played).toEqual([]);
    await vi.advanceTimersByTimeAsync(600);
    t.machine.applyMessage({ type: "pomodoro_state_changed", state: remote({ phase: "focus", sessionNumber: 2 }) });
    expect(t.machine.getState()).toMatchObject({ phase: "focus", sessionNumber: 2 });
    expect(t.played).toEqual(["gentle-alarm"]);
  });

  it("follows another device's session without broadcasting or switching tracking", async () => {
    const t = setup();
    t.machine.applyMessage({
      type: "pomodoro_state_changed",
      state: remote({ isPaused: true, phaseDurationMs: 4 * MIN, originalDurationMs: 25 * MIN }),
    });
    expect(t.machine.getState()).toMatchObject({
      isActive: true,
      isPaused: true,
      remainingMs: 4 * MIN,
      totalMs: 25 * MIN,
    });
    t.machine.applyMessage({
      type: "pomodoro_state_changed",
      state: remote({ extensionMs: MIN, phaseDurationMs: MIN, originalDurationMs: 26 * MIN }),
    });
    expect(t.played).toEqual(["sorted"]);
    expect(JSON.parse(localStorage.getItem(POMODORO_STATE_KEY)!)).toMatchObject({ extensionMs: MIN });
    expect([t.sent, t.switches]).toEqual([[], []]);
  });

  it("ends a local session on an inactive record and leaves the Ready screen alone when idle", () => {
    const t = setup();
    t.machine.openPomodoro();
    t.machine.applyMessage({ type: "pomodoro_state_changed", state: { active: false } });
    expect(t.machine.getState()).toMatchObject({ isOpen: true, isActive: false });
    t.machine.startPomodoro();
    vi.setSystemTime(T0 + 5000);
    t.machine.applyMessage({ type: "pomodoro_state_changed", state: { active: false } });
    expect(t.machine.getState().isActive).toBe(false);
    expect(localStorage.getItem(POMODORO_STATE_KEY)).toBeNull();
    expect(t.sent).toHaveLength(1);
  });

  it("runs the phase end here when a received record has run out", async () => {
    const t = setup({ pomodoro_prompt_activity_switch: false });
    t.machine.startPomodoro();
    vi.setSystemTime(T0 + 5000);
    t.machine.applyMessage({
      type: "pomodoro_state",
      state: remote({ phaseStartTime: new Date(T0 - 30 * MIN).toISOString() }),
    });
    await vi.advanceTimersByTimeAsync(0);
    expect(t.machine.getState().phase).toBe("short_break");
    expect(t.played).toEqual(["achievement"]);
  });
});
