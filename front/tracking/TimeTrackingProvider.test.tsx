import { act, cleanup, render } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { TimeEntry } from "@front/core/api/types";
import { offlineJournal } from "@front/core/offline/OfflineJournal";
import { AuthProvider } from "@front/accounts/session/AuthProvider";
import { useTimeTracking, type TimeTrackingContextValue } from "@front/core/tracking/useTimeTracking";
import { TimeTrackingProvider } from "./TimeTrackingProvider";
import { signedInService, type StandInService } from "./testing/signedInService";

function entry(id: number, activityId: number): TimeEntry {
  const start = new Date().toISOString();
  return {
    id,
    activity_id: activityId,
    activity_name: `A${activityId}`,
    activity_icon: null,
    activity_icon_color: null,
    start_time: start,
    end_time: null,
    duration: null,
    is_active: true,
    today_start_time: start,
    created_at: start,
    updated_at: start,
  };
}

let service: StandInService;

beforeEach(async () => {
  service = await signedInService();
});

afterEach(() => {
  // Unmount first so the restored connection does not start a sync in a finished test.
  cleanup();
  vi.useRealTimers();
  vi.unstubAllGlobals();
  window.dispatchEvent(new Event("online"));
});

async function mount(): Promise<{ tracking: () => TimeTrackingContextValue }> {
  let latest!: TimeTrackingContextValue;
  function Probe() {
    latest = useTimeTracking();
    return null;
  }
  render(
    <AuthProvider>
      <TimeTrackingProvider>
        <Probe />
      </TimeTrackingProvider>
    </AuthProvider>,
  );
  await vi.waitFor(() => expect(service.requests).toContain("time-tracking/current/"), { timeout: 3000 });
  await vi.waitFor(() => expect(latest.isLoading).toBe(false), { timeout: 3000 });
  return { tracking: () => latest };
}

async function answer(path: string, body: unknown, status = 200) {
  await vi.waitFor(() => expect(service.pending[path]?.length).toBeGreaterThan(0), { timeout: 3000 });
  await act(async () => service.pending[path].shift()!.resolve(body, status));
}

describe("TimeTrackingProvider", () => {
  it.each(["A first", "B first"])("tapping A then B ends with B running (%s)", async (order) => {
    const { tracking } = await mount();
    // A fake clock from here on: the confirmation read after each answer runs when the test says.
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    let startA!: Promise<void>;
    let switchB!: Promise<void>;
    act(() => {
      startA = tracking().startTracking(1);
    });
    expect(tracking().currentEntry).toMatchObject({ id: -1, activity_id: 1, activity_name: "Tracking" });
    act(() => {
      switchB = tracking().switchTracking(2);
    });
    expect(tracking().currentEntry).toMatchObject({ id: -1, activity_id: 2 });
    service.current = entry(11, 2);
    if (order === "A first") {
      await answer("time-tracking/start/", entry(10, 1));
      await answer("time-tracking/switch/", { new_entry: entry(11, 2) });
    } else {
      await answer("time-tracking/switch/", { new_entry: entry(11, 2) });
      await answer("time-tracking/start/", entry(10, 1));
    }
    await act(() => Promise.all([startA, switchB]));
    expect(tracking().currentEntry).toMatchObject({ id: 11, activity_id: 2 });
    const sent = service.requests.length;
    await act(() => vi.advanceTimersByTimeAsync(600));
    // The confirmation read went out and did not bring A back.
    expect(service.requests.slice(sent)).toContain("time-tracking/current/");
    expect(tracking().currentEntry).toMatchObject({ id: 11, activity_id: 2 });
  });

  it("stop right after start: the start's confirmation shows what the service reports", async () => {
    const { tracking } = await mount();
    let start!: Promise<void>;
    let stop!: Promise<void>;
    act(() => {
      start = tracking().startTracking(1);
    });
    act(() => {
      stop = tracking().stopTracking();
    });
    expect(tracking().currentEntry).toBeNull();
    await answer("time-tracking/stop/", undefined, 204);
    await answer("time-tracking/start/", entry(10, 1));
    await act(() => Promise.all([start, stop]));
    service.current = null;
    await vi.waitFor(() => expect(tracking().currentEntry).toBeNull(), { timeout: 2000 });
  });

  it("a validation failure restores the running entry and sets the service's message", async () => {
    service.current = entry(5, 1);
    const { tracking } = await mount();
    expect(tracking().currentEntry?.id).toBe(5);
    let failure!: Promise<unknown>;
    act(() => {
      failure = tracking()
        .switchTracking(3)
        .catch((e: Error) => e.message);
    });
    expect(tracking().currentEntry?.activity_id).toBe(3);
    await answer("time-tracking/switch/", { detail: "Activity is not trackable" }, 400);
    await expect(failure).resolves.toBe("Activity is not trackable");
    expect(tracking().currentEntry?.id).toBe(5);
    expect(tracking().error).toBe("Activity is not trackable");
  });

  it("starting while the browser is offline sends nothing and shows a local entry", async () => {
    const { tracking } = await mount();
    act(() => window.dispatchEvent(new Event("offline")));
    const before = service.requests.length;
    const tapped = Date.now();
    await act(() => tracking().startTracking(4));
    expect(service.requests.length).toBe(before);
    const shown = tracking().currentEntry!;
    expect(shown).toMatchObject({ id: -1, activity_id: 4, is_active: true });
    // Started at the tap, however long the start itself took.
    expect(Date.parse(shown.start_time)).toBeGreaterThanOrEqual(tapped);
    expect(Date.parse(shown.start_time)).toBeLessThanOrEqual(Date.now());
    const segments = await offlineJournal.getAllSegments();
    expect(segments).toHaveLength(1);
    expect(segments[0]).toMatchObject({ activity_scoped_id: 4, end_time: null, user_id: 7 });
    // The journal's local mirror is not overwritten by the provider's copy of the shown entry.
    await act(() => new Promise((r) => setTimeout(r, 50)));
    expect(await offlineJournal.getMeta("activeSegment")).toMatchObject({
      origin: "local",
      server_id: null,
      activity_scoped_id: 4,
    });
  });

  it("switching offline continues the running service entry and closes it at the switch", async () => {
    service.current = entry(5, 1);
    const { tracking } = await mount();
    await vi.waitFor(
      async () => expect(await offlineJournal.getMeta("activeSegment")).toMatchObject({ server_id: 5 }),
      { timeout: 3000 },
    );
    act(() => window.dispatchEvent(new Event("offline")));
    await act(() => tracking().switchTracking(2));
    const segments = (await offlineJournal.getAllSegments()).sort((a, b) => a.start_time.localeCompare(b.start_time));
    expect(segments.map((s) => [s.server_id, s.activity_scoped_id, s.end_time === null])).toEqual([
      [5, 1, false],
      [null, 2, true],
    ]);
    expect(segments[0].end_time).toBe(segments[1].start_time);
  });

  it("an online stop removes the mirror of the stopped entry", async () => {
    service.current = entry(5, 1);
    const { tracking } = await mount();
    await vi.waitFor(
      async () => expect(await offlineJournal.getMeta("activeSegment")).toMatchObject({ server_id: 5 }),
      { timeout: 3000 },
    );
    let stop!: Promise<void>;
    act(() => {
      stop = tracking().stopTracking();
    });
    await answer("time-tracking/stop/", undefined, 204);
    await act(() => stop);
    await vi.waitFor(async () => expect(await offlineJournal.getMeta("activeSegment")).toBeUndefined(), {
      timeout: 3000,
    });
  });

  it("falls back to the mirror of the same user when the first load fails", async () => {
    await offlineJournal.setMeta("activeSegment", {
      user_id: 7,
      server_id: 42,
      activity_scoped_id: 2,
      activity_snapshot: { name: "Reading", icon: null, icon_color: null },
      start_time: "2025-03-10T08:00:00.000Z",
      today_start_time: null,
      origin: "server",
      mirrored_at: "2025-03-10T08:00:00.000Z",
    });
    const fetchMock = globalThis.fetch as unknown as ReturnType<typeof vi.fn>;
    const original = fetchMock.getMockImplementation() as (url: string) => Promise<Response>;
    fetchMock.mockImplementation((url: string) =>
      String(url).endsWith("time-tracking/current/") ? Promise.reject(new TypeError("Failed to fetch")) : original(url),
    );
    vi.spyOn(console, "warn").mockImplementation(() => {});
    let latest!: TimeTrackingContextValue;
    function Probe() {
      latest = useTimeTracking();
      return null;
    }
    render(
      <AuthProvider>
        <TimeTrackingProvider>
          <Probe />
        </TimeTrackingProvider>
      </AuthProvider>,
    );
    await vi.waitFor(() => expect(latest.currentEntry).toMatchObject({ id: 42, activity_name: "Reading" }));
    expect(console.warn).toHaveBeenCalledWith(
      "TimeTracking: Failed to load current tracking (backend may not be running)",
    );
  });

  it("useTimeTracking outside the provider fails with its message", () => {
    function Bad() {
      useTimeTracking();
      return null;
    }
    vi.spyOn(console, "error").mockImplementation(() => {});
    expect(() => render(<Bad />)).toThrow("useTimeTracking must be used within a TimeTrackingProvider");
  });
});
