import { act, cleanup, render, screen } from "@testing-library/react";
import { MemoryRouter } from "react-router";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { makeActivity } from "@front/core/testing/activityFixture";
import { makeEntry } from "@front/core/testing/entryFixture";
import { useTimeTracking, type TimeTrackingContextValue } from "@front/core/tracking/useTimeTracking";
import { AuthProvider } from "@front/accounts/session/AuthProvider";
import { TimeTrackingProvider } from "../TimeTrackingProvider";
import { signedInService, type StandInService } from "../testing/signedInService";
import { TilesBoard } from "./TilesBoard";

globalThis.ResizeObserver ??= class {
  observe() {}
  unobserve() {}
  disconnect() {}
} as unknown as typeof ResizeObserver;

const ACTIVITIES = [makeActivity(1, { name: "Reading" }), makeActivity(2, { name: "Cooking" })];

let service: StandInService;

beforeEach(async () => {
  service = await signedInService();
});

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

async function mountBoard(): Promise<() => TimeTrackingContextValue> {
  let latest!: TimeTrackingContextValue;
  function Probe() {
    latest = useTimeTracking();
    return null;
  }
  render(
    <MemoryRouter>
      <AuthProvider>
        <TimeTrackingProvider>
          <Probe />
          <TilesBoard activities={ACTIVITIES} areas={[]} useAreas={false} />
        </TimeTrackingProvider>
      </AuthProvider>
    </MemoryRouter>,
  );
  await vi.waitFor(() => expect(latest.isLoading).toBe(false), { timeout: 3000 });
  // No stored layout: the board places the tiles itself.
  await vi.waitFor(() => expect(service.pending["tile-positions/"]).toHaveLength(1));
  await act(async () => service.pending["tile-positions/"][0].resolve([]));
  await screen.findByTitle("Reading");
  return () => latest;
}

const tile = (name: string) => screen.getByTitle(name);

describe("TilesBoard tap", () => {
  // The click runs inside a synchronous act, which renders what the click changed and nothing that
  // waits: a change left for a promise, a timer, a frame or a storage write is not there yet.
  it.each([
    { name: "start", before: null, tapped: "Reading", request: "time-tracking/start/", answer: makeEntry(10, 1) },
    {
      name: "switch",
      before: makeEntry(9, 2),
      tapped: "Reading",
      request: "time-tracking/switch/",
      answer: { new_entry: makeEntry(10, 1) },
    },
    {
      name: "stop",
      before: makeEntry(9, 1),
      tapped: "Reading",
      request: "time-tracking/stop/",
      answer: makeEntry(9, 1),
    },
  ])(
    "$name shows its change when the click returns, before the request",
    async ({ name, before, tapped, request, answer }) => {
      service.current = before;
      const tracking = await mountBoard();
      await vi.waitFor(() => expect(tracking().currentEntry?.id ?? null).toBe(before?.id ?? null));
      const sent = service.requests.length;

      act(() => tile(tapped).click());

      if (name === "stop") {
        expect(tile(tapped).getAttribute("data-active")).toBe("false");
        expect(tracking().currentEntry).toBeNull();
      } else {
        expect(tile(tapped).getAttribute("data-active")).toBe("true");
        expect(tile("Cooking").getAttribute("data-active")).toBe("false");
        expect(tracking().currentEntry).toMatchObject({ id: -1, activity_id: 1, is_active: true });
      }
      // The request follows the change, once.
      expect(service.requests.slice(sent)).not.toContain(request);
      await vi.waitFor(() => expect(service.pending[request]).toHaveLength(1), { timeout: 3000 });
      await act(async () => service.pending[request][0].resolve(answer));
      await vi.waitFor(() => expect(tracking().currentEntry?.id ?? null).toBe(name === "stop" ? null : 10));
      expect(service.requests.filter((r) => r === request)).toHaveLength(1);
    },
  );
});
