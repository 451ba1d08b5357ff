import { fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import type { Area } from "@front/core/api/types";
import { AreaDonut } from "./AreaDonut";
import { AreaShareEditor } from "./AreaShareEditor";

const AREAS: Area[] = [
  { id: 1, name: "Work", color: "#3b82f6" },
  { id: 2, name: "Health", color: null },
  { id: 3, name: "Family", color: "#f59e0b" },
];

describe("AreaShareEditor", () => {
  it("re-divides a pair live while dragging and writes the shares on release", () => {
    const commit = vi.fn();
    render(
      <AreaShareEditor
        slices={[
          { area_id: 1, percentage: 34 },
          { area_id: 2, percentage: 33 },
          { area_id: 3, percentage: 33 },
        ]}
        areas={AREAS}
        onCommit={commit}
      />,
    );
    // jsdom lays the ring out at the page's corner, so its centre is at (100, 100).
    const grab = screen.getByRole("slider", { name: "Share of Health against Family" });
    fireEvent.pointerDown(grab, { pointerId: 1, clientX: 0, clientY: 0 });
    fireEvent.pointerMove(grab, { pointerId: 1, clientX: 100, clientY: 200 });
    expect(grab.getAttribute("aria-valuetext")).toBe("Health 16%, Family 50%");
    expect(commit).not.toHaveBeenCalled();
    fireEvent.pointerMove(grab, { pointerId: 1, clientX: 0, clientY: 100 });
    fireEvent.pointerUp(grab, { pointerId: 1 });
    expect(commit).toHaveBeenCalledWith([34, 41, 25]);
  });

  it("moves a boundary by one with the arrow keys, never emptying a segment", () => {
    const commit = vi.fn();
    render(
      <AreaShareEditor
        slices={[
          { area_id: 1, percentage: 99 },
          { area_id: 2, percentage: 1 },
        ]}
        areas={AREAS}
        onCommit={commit}
      />,
    );
    const grab = screen.getByRole("slider");
    fireEvent.keyDown(grab, { key: "ArrowRight" });
    expect(commit).not.toHaveBeenCalled();
    fireEvent.keyDown(grab, { key: "ArrowLeft" });
    expect(commit).toHaveBeenCalledWith([98, 2]);
  });
});

describe("AreaDonut", () => {
  it("draws the known shares above 0 % on any screen, named for assistive technology", () => {
    render(
      <AreaDonut
        assignments={[
          { area_id: 1, percentage: 60 },
          { area_id: 99, percentage: 30 },
          { area_id: 3, percentage: 0 },
          { area_id: 2, percentage: 10 },
        ]}
        areas={AREAS}
      />,
    );
    const donut = screen.getByRole("img");
    expect(donut.getAttribute("aria-label")).toBe("Work: 60%, Health: 10%");
    expect(donut.querySelectorAll("path")).toHaveLength(2);
  });
});
