import { act, render } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import type { TimeEntry } from "@front/core/api/types";
import { provisionalEntry } from "@front/core/tracking/provisional";
import { trackingAnnouncement, useTrackingAnnouncements } from "./trackingAnnouncements";

const reading = { id: 1, name: "Reading" };
const cooking = { id: 2, name: "Cooking" };

describe("trackingAnnouncement", () => {
  it.each([
    [null, reading, "Started Reading"],
    [reading, cooking, "Switched from Reading to Cooking"],
    [reading, null, "Stopped Reading"],
    [reading, reading, null],
    [null, null, null],
  ])("%j to %j says %s", (before, after, expected) => {
    expect(trackingAnnouncement(before, after)).toBe(expected);
  });
});

function Probe({ entry, loading }: { entry: TimeEntry | null; loading: boolean }) {
  useTrackingAnnouncements(entry, loading);
  return null;
}

const entry = (id: number, name: string) => provisionalEntry(id, { name, icon: null, icon_color: null }, new Date());
// Each announcement is a fresh child of the one region, which is what WebKitGTK passes on.
const said = () => [...document.querySelectorAll("[data-slot=announcer] > *")].map((n) => n.textContent);

describe("useTrackingAnnouncements", () => {
  it("keeps quiet about what runs at load, then says each change once", () => {
    const { rerender } = render(<Probe entry={null} loading />);
    const region = document.querySelector("[data-slot=announcer]")!;
    expect(region.getAttribute("aria-live")).toBe("polite");
    rerender(<Probe entry={entry(1, "Reading")} loading={false} />);
    expect(said()).toEqual([]);

    const regionChild = () => region.firstElementChild;
    act(() => rerender(<Probe entry={entry(2, "Cooking")} loading={false} />));
    expect(said()).toEqual(["Switched from Reading to Cooking"]);
    const first = regionChild();
    // The confirmed entry replaces the provisional one: same activity, nothing new to say.
    act(() => rerender(<Probe entry={{ ...entry(2, "Cooking"), id: 55 }} loading={false} />));
    expect(regionChild()).toBe(first);
    act(() => rerender(<Probe entry={null} loading={false} />));
    expect(said()).toEqual(["Stopped Cooking"]);
    expect(document.querySelectorAll("[data-slot=announcer]")).toHaveLength(1);
  });
});
