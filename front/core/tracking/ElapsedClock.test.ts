import { describe, expect, it, vi } from "vitest";
import { ElapsedClock, liveSecondsToday, type TickScheduler, type PageVisibility } from "./ElapsedClock";

/** Frames run only when the test says so. */
function manualFrames() {
  let queue: (() => void)[] = [];
  const delays: number[] = [];
  const scheduler: TickScheduler = {
    request: (callback, delayMs) => {
      delays.push(delayMs);
      return queue.push(callback);
    },
    cancel: (handle) => {
      queue[handle - 1] = () => {};
    },
  };
  return {
    scheduler,
    flush() {
      const batch = queue;
      queue = [];
      batch.forEach((f) => f());
    },
    pending: () => queue.length,
    delays,
  };
}

/** A page the test shows and hides. */
function manualPage() {
  let hidden = false;
  const listeners: (() => void)[] = [];
  const visibility: PageVisibility = { hidden: () => hidden, onChange: (l) => void listeners.push(l) };
  return {
    visibility,
    set(shown: boolean) {
      hidden = !shown;
      listeners.forEach((l) => l());
    },
  };
}

describe("ElapsedClock", () => {
  it("publishes at most once per whole second and stops without subscribers", () => {
    let now = 10_000;
    const frames = manualFrames();
    const clock = new ElapsedClock(() => now, frames.scheduler);
    const seen: number[] = [];
    const unsubscribe = clock.subscribe((t) => seen.push(t));
    expect(seen).toEqual([10_000]);
    now = 10_400;
    frames.flush();
    now = 11_050;
    frames.flush();
    now = 11_900;
    frames.flush();
    expect(seen).toEqual([10_000, 11_050]);
    // It sleeps until the next whole second instead of waking at every frame.
    expect(frames.delays).toEqual([1000, 600, 950, 100]);

    const late: number[] = [];
    const second = clock.subscribe((t) => late.push(t));
    expect(late).toEqual([11_050]);
    unsubscribe();
    second();
    expect(clock.running).toBe(false);
    frames.flush();
    expect(frames.pending()).toBe(0);

    now = 50_300;
    const fresh: number[] = [];
    clock.subscribe((t) => fresh.push(t));
    expect(fresh).toEqual([50_300]);
  });

  it("sleeps while the page is hidden and shows the present as soon as it is shown", () => {
    let now = 10_000;
    const frames = manualFrames();
    const page = manualPage();
    const clock = new ElapsedClock(() => now, frames.scheduler, page.visibility);
    const seen: number[] = [];
    clock.subscribe((t) => seen.push(t));
    page.set(false);
    expect(clock.running).toBe(false);
    now = 11_200;
    frames.flush();
    expect(seen).toEqual([10_000]);
    expect(frames.pending()).toBe(0);

    now = 75_400;
    page.set(true);
    expect(seen).toEqual([10_000, 75_400]);
    // Back on whole seconds: the next wake is at 76 000.
    expect(frames.delays.at(-1)).toBe(600);
    now = 76_010;
    frames.flush();
    expect(seen).toEqual([10_000, 75_400, 76_010]);
  });

  it("does not start while hidden, and starts when shown", () => {
    let now = 5_000;
    const frames = manualFrames();
    const page = manualPage();
    page.set(false);
    const clock = new ElapsedClock(() => now, frames.scheduler, page.visibility);
    const seen: number[] = [];
    clock.subscribe((t) => seen.push(t));
    expect(clock.running).toBe(false);
    now = 7_500;
    page.set(true);
    expect(seen).toEqual([5_000, 7_500]);
    expect(clock.running).toBe(true);
  });

  it("ticks on timers alone, asking the browser for no display frames", () => {
    vi.useFakeTimers({ now: 20_300 });
    const frame = vi.fn(() => 0);
    vi.stubGlobal("requestAnimationFrame", frame);
    try {
      const clock = new ElapsedClock();
      const seen: number[] = [];
      const unsubscribe = clock.subscribe((t) => seen.push(t));
      vi.advanceTimersByTime(3_000);
      unsubscribe();
      expect(seen).toEqual([20_300, 21_000, 22_000, 23_000]);
      expect(frame).not.toHaveBeenCalled();
    } finally {
      vi.unstubAllGlobals();
      vi.useRealTimers();
    }
  });
});

describe("liveSecondsToday", () => {
  const startedYesterday = { start_time: new Date(2025, 2, 9, 23, 30).toISOString(), today_start_time: null };
  it.each([
    [new Date(2025, 2, 10, 0, 0, 0), 0],
    [new Date(2025, 2, 10, 0, 1, 0), 60],
    [new Date(2025, 2, 9, 23, 40, 0), 600],
  ])("at %s counts %i seconds", (clock, seconds) => {
    expect(liveSecondsToday(startedYesterday, clock.getTime())).toBe(seconds);
  });
});
