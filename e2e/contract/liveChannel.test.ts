// The UI's live channel against the real service: every change a device can make is made once
// through the client, and each message the service pushes must reach the owner checked by the
// channel's schemas. The last case fails when the service sends a type that has no case here.
import { afterAll, beforeAll, describe, expect, it, vi } from "vitest";
import WebSocket from "ws";
import { ApiClient } from "@front/core/api/ApiClient";
import type { TimeEntry } from "@front/core/api/types";
import { LiveChannel } from "@front/core/live/LiveChannel";
import { LIVE_MESSAGE_SCHEMAS, isKnownType, type LiveMessage } from "@front/core/live/messages";
import { ConnectivityState } from "@front/core/stores/ConnectivityState";
import { DevSettings } from "@front/core/stores/DevSettings";
import { TokenStore } from "@front/core/stores/TokenStore";
import { Api } from "../browser/harness/api";
import { startServer, type RunningServer } from "../browser/harness/server";

const DAY_MS = 86_400_000;
const day = (ms: number) => new Date(ms).toISOString().slice(0, 10);
const at = (date: string, time: string) => `${date}T${time}.000Z`;

let server: RunningServer;
let client: ApiClient;
let channel: LiveChannel;
const tokens = new TokenStore();
/** Every frame's type as the service sent it, before the channel read it. */
const sentTypes = new Set<string>();
/** What the channel handed its owner. */
const received: LiveMessage[] = [];
const dropped: unknown[] = [];
const page = Object.assign(new EventTarget(), { visibilityState: "visible" });

/** The first message of `type` after `from` messages, waiting for it to arrive. */
async function next(type: string, from: number): Promise<LiveMessage> {
  await vi.waitFor(
    () => {
      if (!received.slice(from).some((m) => m.type === type)) throw new Error(`no "${type}" yet`);
    },
    { timeout: 10_000, interval: 20 },
  );
  return received.slice(from).find((m) => m.type === type)!;
}

beforeAll(async () => {
  server = await startServer();
  const api = new Api(server.origin);
  const user = await api.createUser();
  tokens.setTokens(user.access, user.refresh);
  client = new ApiClient(`${server.origin}/api/`, {
    tokens,
    connectivity: new ConnectivityState(null),
    dev: new DevSettings(),
    replaceLocation: () => undefined,
    currentPath: () => "/track",
  });
  const warn = console.warn.bind(console);
  vi.spyOn(console, "warn").mockImplementation((...args: unknown[]) => {
    if (String(args[0]).startsWith("WebSocket: Dropped")) dropped.push(args);
    warn(...args);
  });
  let opened!: () => void;
  const connected = new Promise<void>((resolve) => (opened = resolve));
  channel = new LiveChannel(
    { onMessage: (message) => received.push(message), onConnect: () => opened() },
    {
      api: client,
      tokens,
      createSocket: (url) => {
        const socket = new WebSocket(url);
        socket.on("message", (data) => sentTypes.add(String(JSON.parse(String(data)).type)));
        return socket as unknown as globalThis.WebSocket;
      },
      target: page as unknown as Window,
      doc: page as unknown as Document,
    },
  );
  await connected;
});

afterAll(async () => {
  channel?.dispose();
  vi.restoreAllMocks();
  await server?.stop();
});

describe("live channel", () => {
  let reading: number;
  let running: number;

  it("answers the state requests sent on open", async () => {
    expect((await next("current_state", 0)).entry).toBeNull();
    expect(await next("pomodoro_state", 0)).toMatchObject({ state: { active: false } });
  });

  it("tells start, switch and stop with their entries", async () => {
    reading = (await client.createActivity(activity("Reading"))).id;
    running = (await client.createActivity(activity("Running"))).id;
    let from = received.length;
    const started = await client.startTracking(reading);
    expect((await next("tracking_started", from)).entry).toMatchObject({ id: started.id, is_active: true });
    from = received.length;
    const { new_entry } = await client.switchTracking(running);
    const switched = await next("tracking_switched", from);
    expect((switched.old_entry as TimeEntry).end_time).not.toBeNull();
    expect((switched.new_entry as TimeEntry).id).toBe(new_entry.id);
    from = received.length;
    await client.stopTracking();
    expect((await next("tracking_stopped", from)).entry).toMatchObject({ id: new_entry.id, is_active: false });
  });

  it("tells each edit of a past day", async () => {
    const yesterday = day(Date.now() - DAY_MS);
    let from = received.length;
    const created = await client.createManualEntry(reading, at(yesterday, "10:00:00"), at(yesterday, "11:00:00"));
    await next("entry_created", from);
    from = received.length;
    const split = await client.splitEntry(created.entry.id, at(yesterday, "10:30:00"), running, yesterday);
    expect((await next("entry_split", from)).second_entry).toMatchObject({ id: split.second_entry.id });
    from = received.length;
    const replaced = await client.replaceActivity(split.second_entry.id, reading, yesterday);
    expect(await next("entry_activity_replaced", from)).toMatchObject({ entry: { id: replaced.entry.id } });
    from = received.length;
    await client.adjustBoundary(replaced.entry.id, "end", at(yesterday, "10:45:00"), yesterday);
    expect((await next("entries_adjusted", from)).removed_entry_ids).toEqual(expect.any(Array));
    from = received.length;
    await client.deleteTimeEntry(replaced.entry.id);
    expect((await next("entry_deleted", from)).entry_id).toBe(replaced.entry.id);
    // Undoing the delete writes the entry back under its own id.
    from = received.length;
    await client.undoEdit();
    expect((await next("entries_restored", from)).entries).toEqual([
      expect.objectContaining({ id: replaced.entry.id }),
    ]);
  });

  it("tells a deletion from the catalogue and its undo, the catalogue before the entries", async () => {
    const yesterday = day(Date.now() - DAY_MS);
    const chess = (await client.createActivity(activity("Chess"))).id;
    const { entry } = await client.createManualEntry(chess, at(yesterday, "14:00:00"), at(yesterday, "15:00:00"));
    let from = received.length;
    await client.deleteActivity(chess, "hard");
    await next("catalogue_changed", from);
    from = received.length;
    const undone = await client.undoEdit();
    expect(undone).toMatchObject({ summary: "Chess deleted", catalogue_changed: true });
    const restored = await next("entries_restored", from);
    expect(restored.entries).toEqual([expect.objectContaining({ id: entry.id, activity_id: chess })]);
    const types = received.slice(from).map((m) => m.type);
    expect(types.indexOf("catalogue_changed")).toBeLessThan(types.indexOf("entries_restored"));
    from = received.length;
    const area = await client.createArea({ name: "Games", color: "#22c55e" });
    await client.deleteArea(area.id);
    await next("catalogue_changed", from);
  });

  it("echoes the pomodoro record, answers a ping and reports a refused message", async () => {
    let from = received.length;
    channel.send({ type: "update_pomodoro_state", state: { active: false } });
    expect(await next("pomodoro_state_changed", from)).toMatchObject({ state: { active: false } });
    channel.send({ type: "ping" });
    await vi.waitFor(() => expect(sentTypes).toContain("pong"), { timeout: 10_000, interval: 20 });
    expect(received.some((m) => m.type === "pong")).toBe(false);
    from = received.length;
    channel.send({ type: "no_such_request" });
    expect(typeof (await next("error", from)).message).toBe("string");
  });

  it("has a case for every type the service sent, and every case was sent", () => {
    expect(dropped).toEqual([]);
    expect([...sentTypes].filter((type) => !isKnownType(type))).toEqual([]);
    expect(Object.keys(LIVE_MESSAGE_SCHEMAS).filter((type) => !sentTypes.has(type))).toEqual([]);
  });
});

function activity(name: string) {
  return { name, icon: null, icon_color: null, parent_id: null, trackable: true, assignments: [], goal: null };
}
