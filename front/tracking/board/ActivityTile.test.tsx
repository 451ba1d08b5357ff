import { act, render } from "@testing-library/react";
import { Profiler } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Activity, TimeEntry } from "@front/core/api/types";
import { provisionalEntry } from "@front/core/tracking/provisional";
import { ActivityTile, type TileHandlers } from "./ActivityTile";
import { makeActivity } from "@front/core/testing/activityFixture";

const handlers: TileHandlers = { tap() {}, mouseDown() {}, touchStart() {}, menuOpenChange() {}, menuAction() {} };

function activity(id: number, seconds: number): Activity {
  return makeActivity(id, { todayTrackedTime: { hours: 0, minutes: 0, seconds } });
}

function Board({ running, activities }: { running: TimeEntry | null; activities: Activity[] }) {
  return (
    <>
      {activities.map((a) => (
        <Profiler key={a.id} id={String(a.id)} onRender={(id) => renders.set(id, (renders.get(id) ?? 0) + 1)}>
          <ActivityTile
            activity={a}
            runningEntry={running?.activity_id === a.id ? running : null}
            left={0}
            top={0}
            size={100}
            fullscreen={false}
            menu={null}
            menuOpen={false}
            pressRing={false}
            dragging={false}
            slideX={0}
            slideY={0}
            handlers={handlers}
            cellIndex={a.id}
            tabStop={false}
            period="day"
          />
        </Profiler>
      ))}
    </>
  );
}

const renders = new Map<string, number>();
// The time lies over the tile's button, in the same cell.
const timeOf = (container: HTMLElement, id: number) =>
  container
    .querySelector(`[data-activity-id="${id}"]`)!
    .closest("[data-slot=activity-tile-cell]")!
    .querySelector("[data-slot=tile-time]");
const seconds = (container: HTMLElement, id: number) =>
  container.querySelector(`[data-activity-id="${id}"]`)!.getAttribute("data-tracked-seconds");

describe("ActivityTile", () => {
  beforeEach(() => {
    renders.clear();
    vi.useFakeTimers({ now: new Date(2026, 5, 1, 12, 0, 0) });
  });
  afterEach(() => vi.useRealTimers());

  it("ticks the running tile's seconds in place and redraws it only when its minute changes", async () => {
    const list = [activity(1, 10), activity(2, 50), activity(3, 30)];
    const entry = provisionalEntry(2, { name: "A2", icon: null, icon_color: null }, new Date());
    const { container } = render(<Board running={entry} activities={list} />);
    await act(async () => vi.advanceTimersByTimeAsync(50));
    renders.clear();
    const time = () => timeOf(container, 2)!.textContent;

    const name = () => container.querySelector('[data-activity-id="2"]')!.getAttribute("aria-label");
    for (let i = 0; i < 3; i++) await act(async () => vi.advanceTimersByTimeAsync(1000));
    expect(renders.size).toBe(0);
    expect(seconds(container, 2)).toBe("53");
    expect(time()).toBe("0:00:53");
    // The ticking seconds stay out of the accessible name, which follows the minute.
    expect(name()).toBe("A2, running, less than a minute");

    await act(async () => vi.advanceTimersByTimeAsync(10_000));
    expect(renders.get("2")).toBe(1);
    expect(renders.get("1")).toBeUndefined();
    expect(seconds(container, 2)).toBe("63");
    expect(time()).toBe("0:01:03");
    expect(name()).toBe("A2, running, 1 minute");
    expect(container.querySelector('[data-activity-id="2"]')!.getAttribute("data-active")).toBe("true");
  });

  it("shows a fresh tile's time from its first second and keeps it right after other redraws", async () => {
    const entry = provisionalEntry(1, { name: "A1", icon: null, icon_color: null }, new Date());
    const { container, rerender } = render(<Board running={entry} activities={[activity(1, 0)]} />);
    const time = () => container.querySelector("[data-slot=tile-time]")?.textContent;
    expect(time()).toBeUndefined();
    await act(async () => vi.advanceTimersByTimeAsync(1050));
    expect(time()).toBe("0:00:01");
    await act(async () => vi.advanceTimersByTimeAsync(2000));
    expect(time()).toBe("0:00:03");
    // A redraw for another reason keeps the written seconds, and ticking goes on from them.
    rerender(<Board running={entry} activities={[{ ...activity(1, 0), name: "Renamed" }]} />);
    expect(time()).toBe("0:00:03");
    await act(async () => vi.advanceTimersByTimeAsync(1000));
    expect(time()).toBe("0:00:04");
    expect(seconds(container, 1)).toBe("4");
  });

  // The run is stopped 15 s after the tile's last minute redraw, straight away or right after a
  // redraw for another reason (a press): either way the stop must carry all 75 s.
  it.each([false, true])(
    "carries a run's whole time when it stops between minute redraws (press redraw: %s)",
    async (press) => {
      const list = [activity(1, 10)];
      const entry = provisionalEntry(1, { name: "A1", icon: null, icon_color: null }, new Date());
      const { container, rerender } = render(<Board running={entry} activities={list} />);
      // The tile redraws as its minute turns (at 50 s of run), then only writes its seconds.
      await act(async () => vi.advanceTimersByTimeAsync(50_050));
      await act(async () => vi.advanceTimersByTimeAsync(25_000));
      expect(seconds(container, 1)).toBe("85");

      const shown = press ? [{ ...list[0], name: "Pressed" }] : list;
      if (press) rerender(<Board running={entry} activities={shown} />);
      rerender(<Board running={null} activities={shown} />);
      expect(seconds(container, 1)).toBe("85");

      // Started again before the period's time reloads, it goes on from the carried time.
      const again = provisionalEntry(1, { name: "A1", icon: null, icon_color: null }, new Date());
      rerender(<Board running={again} activities={shown} />);
      await act(async () => vi.advanceTimersByTimeAsync(2000));
      expect(seconds(container, 1)).toBe("86");
      expect(container.querySelector("[data-slot=tile-time]")!.textContent).toBe("0:01:26");
    },
  );

  it("keeps a stopped run on the tile until the period's time reloads", async () => {
    const list = [activity(1, 10)];
    const entry = provisionalEntry(1, { name: "A1", icon: null, icon_color: null }, new Date());
    const { container, rerender } = render(<Board running={entry} activities={list} />);
    await act(async () => vi.advanceTimersByTimeAsync(5050));
    expect(seconds(container, 1)).toBe("15");

    rerender(<Board running={null} activities={list} />);
    expect(seconds(container, 1)).toBe("15");
    expect(container.querySelector('[data-activity-id="1"]')!.getAttribute("data-active")).toBe("false");

    rerender(<Board running={null} activities={[activity(1, 16)]} />);
    expect(seconds(container, 1)).toBe("16");
  });
});
