// One once-a-second clock for every running-time display: publishes at most once per whole
// second, and stops as soon as nobody is subscribed or the page is hidden.
import { useEffect, useRef, useState } from "react";
import { localMidnight } from "@front/core/time/dates";
import type { TimeEntry } from "@front/core/api/types";

type Subscriber = (now: number) => void;

export interface TickScheduler {
  /** Runs `callback` once `delayMs` have passed. */
  request(callback: () => void, delayMs: number): number;
  cancel(handle: number): void;
}

// A plain timer to the next whole second, not a display frame: in WebKit each frame asked for keeps
// the display link firing for some twenty more, so a frame a second cost about sixty wakeups a second
// on a window left open all day. The text written then is drawn with the next paint anyway.
const browserTimers: TickScheduler = {
  request: (callback, delayMs) => setTimeout(callback, delayMs) as unknown as number,
  cancel: (handle) => clearTimeout(handle),
};

/** Whether the page is shown, and word when that changes. */
export interface PageVisibility {
  hidden(): boolean;
  onChange(listener: () => void): void;
}

const documentVisibility: PageVisibility = {
  hidden: () => typeof document !== "undefined" && document.visibilityState === "hidden",
  onChange: (listener) => {
    if (typeof document !== "undefined") document.addEventListener("visibilitychange", listener);
  },
};

export class ElapsedClock {
  private lastInstant: number;
  private lastSecond: number;
  private subscribers = new Set<Subscriber>();
  private pending: number | null = null;

  constructor(
    // Read through Date at each call, so a replaced clock (tests, time zone tools) is followed.
    private readonly now: () => number = () => Date.now(),
    private readonly timers: TickScheduler = browserTimers,
    private readonly visibility: PageVisibility = documentVisibility,
  ) {
    this.lastInstant = now();
    this.lastSecond = Math.floor(this.lastInstant / 1000);
    // A hidden page shows no time, so the clock sleeps; shown again, it publishes the present at once.
    visibility.onChange(this.onVisibility);
  }

  get subscriberCount(): number {
    return this.subscribers.size;
  }

  get running(): boolean {
    return this.pending !== null;
  }

  /** The subscriber gets the last instant at once, then once per whole second. */
  subscribe(subscriber: Subscriber): () => void {
    if (this.pending === null) {
      // The loop was idle: publish the present first so a new display never starts from a stale time.
      this.lastInstant = this.now();
      this.lastSecond = Math.floor(this.lastInstant / 1000);
    }
    this.subscribers.add(subscriber);
    subscriber(this.lastInstant);
    this.schedule();
    return () => {
      this.subscribers.delete(subscriber);
      if (this.subscribers.size === 0 && this.pending !== null) {
        this.timers.cancel(this.pending);
        this.pending = null;
      }
    };
  }

  private tick = (): void => {
    this.pending = null;
    const instant = this.now();
    const second = Math.floor(instant / 1000);
    if (second !== this.lastSecond) {
      this.lastSecond = second;
      this.lastInstant = instant;
      for (const subscriber of [...this.subscribers]) subscriber(instant);
    }
    this.schedule();
  };

  private schedule(): void {
    if (this.pending !== null || this.subscribers.size === 0 || this.visibility.hidden()) return;
    this.pending = this.timers.request(this.tick, this.untilNextSecond());
  }

  private onVisibility = (): void => {
    if (this.visibility.hidden()) {
      if (this.pending !== null) this.timers.cancel(this.pending);
      this.pending = null;
      return;
    }
    if (this.pending !== null || this.subscribers.size === 0) return;
    this.tick();
  };

  /** Milliseconds from now to the next whole second. */
  private untilNextSecond(): number {
    return 1000 - (this.now() % 1000);
  }
}

/** The clock shared by the whole application. */
export const elapsedClock = new ElapsedClock();

/** Seconds of a running entry that lie in today, as of `clock` (never negative). */
export function liveSecondsToday(entry: Pick<TimeEntry, "start_time" | "today_start_time">, clock: number): number {
  const start = Date.parse(entry.today_start_time ?? entry.start_time);
  const midnight = localMidnight(new Date(clock)).getTime();
  return Math.max(0, Math.floor((clock - Math.max(start, midnight)) / 1000));
}

/** Seconds since an entry's own start, not clamped to today. */
export function liveSecondsSinceStart(entry: Pick<TimeEntry, "start_time">, clock: number): number {
  return Math.max(0, Math.floor((clock - Date.parse(entry.start_time)) / 1000));
}

/** The shared clock's instant while `active`; subscribes only while a running entry is shown. */
export function useElapsedClock(active: boolean): number {
  const [instant, setInstant] = useState(() => Date.now());
  useEffect(() => {
    if (!active) return;
    return elapsedClock.subscribe(setInstant);
  }, [active]);
  return instant;
}

/**
 * Like `useElapsedClock`, but a tick redraws only when `key` of the instant differs from the one
 * drawn last; every other tick goes to `write`, which updates the page directly. A running display
 * then costs a text write each second instead of a render of everything around it. A render for
 * any other reason still sees the last tick's instant, not the last drawn one.
 */
export function useElapsedClockWriter(
  active: boolean,
  key: (instant: number) => number,
  write: (instant: number) => void,
): number {
  const [drawn, setDrawn] = useState(() => Date.now());
  const ticked = useRef(drawn);
  const instant = Math.max(drawn, ticked.current);
  // Read at each tick, so the comparison uses the callbacks (and what they close over) drawn last.
  const latest = useRef({ key, write, instant });
  latest.current = { key, write, instant };
  useEffect(() => {
    if (!active) return;
    return elapsedClock.subscribe((now) => {
      ticked.current = now;
      const { key, write, instant } = latest.current;
      if (key(now) !== key(instant)) setDrawn(now);
      else write(now);
    });
  }, [active]);
  return instant;
}
