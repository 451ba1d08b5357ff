import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { ApiClient } from "../api/ApiClient";
import { TokenStore } from "../stores/TokenStore";
import { LiveChannel, type LiveChannelOptions } from "./LiveChannel";

/** A socket whose life the test drives. */
class ScriptedSocket {
  readyState = 0;
  sent: unknown[] = [];
  onopen: (() => void) | null = null;
  onmessage: ((e: { data: string }) => void) | null = null;
  onerror: ((e: Event) => void) | null = null;
  onclose: (() => void) | null = null;
  constructor(readonly url: string) {}
  send(data: string) {
    this.sent.push(JSON.parse(data));
  }
  close() {
    this.readyState = 3;
    this.onclose?.();
  }
  open() {
    this.readyState = 1;
    this.onopen?.();
  }
  fail() {
    this.onerror?.(new Event("error"));
    this.close();
  }
  receive(message: unknown) {
    this.onmessage?.({ data: typeof message === "string" ? message : JSON.stringify(message) });
  }
}

let sockets: ScriptedSocket[];
let tokens: TokenStore;
let target: EventTarget;
let doc: EventTarget & { visibilityState: string };
let channels: LiveChannel[];

function open(options: Partial<LiveChannelOptions> = {}) {
  const onMessage = vi.fn();
  const channel = new LiveChannel(
    { onMessage, ...options },
    {
      api: { getWebSocketURL: () => "ws://svc.test/ws/time-tracking/" } as ApiClient,
      tokens,
      createSocket: (url) => {
        const socket = new ScriptedSocket(url);
        sockets.push(socket);
        return socket as unknown as WebSocket;
      },
      target: target as Window,
      doc: doc as unknown as Document,
    },
  );
  channels.push(channel);
  return { channel, onMessage, last: () => sockets[sockets.length - 1] };
}

beforeEach(() => {
  vi.useFakeTimers();
  sockets = [];
  channels = [];
  tokens = new TokenStore();
  tokens.setTokens("tok123", "ref");
  target = new EventTarget();
  doc = Object.assign(new EventTarget(), { visibilityState: "visible" });
  vi.spyOn(console, "warn").mockImplementation(() => {});
  vi.spyOn(console, "error").mockImplementation(() => {});
});

afterEach(() => {
  channels.forEach((c) => c.dispose());
  vi.useRealTimers();
});

describe("LiveChannel", () => {
  it("opens with the token and sends the two state requests first", () => {
    const { channel, last } = open();
    expect(last().url).toBe("ws://svc.test/ws/time-tracking/?token=tok123");
    last().open();
    expect(channel.isConnected).toBe(true);
    expect(last().sent).toEqual([{ type: "get_current_state" }, { type: "get_pomodoro_state" }]);
  });

  it("opens nothing without a token", () => {
    tokens.clearTokens();
    open();
    expect(sockets).toHaveLength(0);
    expect(console.warn).toHaveBeenCalledWith("WebSocket: No access token available");
    vi.advanceTimersByTime(60_000);
    expect(sockets).toHaveLength(0);
  });

  it("keeps pongs to itself, passes other messages on and drops unparsable frames", () => {
    const { onMessage, last } = open();
    last().open();
    last().receive({ type: "pong" });
    last().receive("{not json");
    last().receive({ type: "tracking_started", entry: null });
    expect(onMessage.mock.calls).toEqual([[{ type: "tracking_started", entry: null }]]);
    expect(console.error).toHaveBeenCalledWith("WebSocket: Failed to parse message");
  });

  it.each([
    [
      "an entry that is not a record",
      { type: "tracking_started", entry: 7 },
      'WebSocket: Dropped a "tracking_started" message: entry: ',
    ],
    [
      "an entry missing a field",
      { type: "current_state", entry: { id: 1 } },
      'WebSocket: Dropped a "current_state" message: entry.activity_id: ',
    ],
    [
      "ids that are not numbers",
      { type: "entries_adjusted", removed_entry_ids: ["3"] },
      'WebSocket: Dropped a "entries_adjusted" message: removed_entry_ids.0: ',
    ],
    ["an error without its text", { type: "error" }, 'WebSocket: Dropped a "error" message: message: '],
  ])("drops a message with %s whole, warns, and keeps the channel", (_, message, warning) => {
    const { onMessage, last } = open();
    last().open();
    last().receive(message);
    last().receive({ type: "entry_deleted", entry_id: 4 });
    last().receive({ type: "something_new", value: 1 });
    expect(onMessage.mock.calls).toEqual([
      [{ type: "entry_deleted", entry_id: 4 }],
      [{ type: "something_new", value: 1 }],
    ]);
    expect(console.warn).toHaveBeenCalledWith(expect.stringContaining(warning));
    expect(last().readyState).toBe(1);
  });

  it("pings every 30 s and closes a dead connection, reopening after 2 s", () => {
    const { last } = open();
    const first = last();
    first.open();
    vi.advanceTimersByTime(30_000);
    expect(first.sent.at(-1)).toEqual({ type: "ping" });
    first.receive({ type: "pong" });
    vi.advanceTimersByTime(30_000);
    expect(first.sent.at(-1)).toEqual({ type: "ping" });
    // No pong for the last 60 s: the next heartbeat closes the socket.
    vi.advanceTimersByTime(30_000);
    expect(first.readyState).toBe(3);
    expect(sockets).toHaveLength(1);
    vi.advanceTimersByTime(1999);
    expect(sockets).toHaveLength(1);
    vi.advanceTimersByTime(1);
    expect(sockets).toHaveLength(2);
  });

  it("backs off 2, 4, 8, 16, 30 s and stops after ten failed opens until the page is visible again", () => {
    const { channel, last } = open();
    const delays: number[] = [];
    let previous = Date.now();
    for (let i = 0; i < 10; i++) {
      last().fail();
      const count = sockets.length;
      while (sockets.length === count) vi.advanceTimersByTime(1000);
      delays.push((Date.now() - previous) / 1000);
      previous = Date.now();
    }
    expect(delays).toEqual([2, 4, 8, 16, 30, 30, 30, 30, 30, 30]);
    last().fail();
    vi.advanceTimersByTime(120_000);
    expect(sockets).toHaveLength(11);
    expect(console.warn).toHaveBeenCalledWith(
      "WebSocket: Max reconnection attempts reached. Real-time sync disabled until page refresh.",
    );
    doc.dispatchEvent(new Event("visibilitychange"));
    expect(sockets).toHaveLength(12);
    last().open();
    expect(channel.isConnected).toBe(true);
  });

  it("the online event connects at once", () => {
    const { last } = open();
    last().fail();
    target.dispatchEvent(new Event("online"));
    expect(sockets).toHaveLength(2);
  });

  it("disabling closes the socket and never reconnects", () => {
    const { channel, last } = open();
    const socket = last();
    socket.open();
    channel.setEnabled(false);
    expect(socket.readyState).toBe(3);
    expect(channel.isConnected).toBe(false);
    vi.advanceTimersByTime(120_000);
    expect(sockets).toHaveLength(1);
    channel.send({ type: "x" });
    expect(console.warn).toHaveBeenCalledWith("WebSocket: Cannot send message, not connected");
  });

  it("ignores the late close of a socket it has already replaced", () => {
    const { channel, last } = open();
    const first = last();
    first.open();
    first.readyState = 2; // closing, its close event still to come
    doc.dispatchEvent(new Event("visibilitychange"));
    const second = last();
    expect(second).not.toBe(first);
    second.open();
    first.onclose?.();
    expect(channel.isConnected).toBe(true);
    channel.send({ type: "ping" });
    expect(second.sent.at(-1)).toEqual({ type: "ping" });
    vi.advanceTimersByTime(5000);
    expect(sockets).toHaveLength(2);
  });

  it("asks for the state again when the page becomes visible while open", () => {
    const { last } = open();
    last().open();
    doc.dispatchEvent(new Event("visibilitychange"));
    expect(last().sent).toHaveLength(4);
  });
});
