import { afterEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { CustomRangeControls } from "./CustomRangeControls";

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

describe("the custom range's calendar", () => {
  it.each([
    ["en-GB", "Monday"],
    ["en-US", "Sunday"],
  ])("in %s starts its weeks on %s, like the statistics' weeks", (language, firstDay) => {
    vi.spyOn(navigator, "language", "get").mockReturnValue(language);
    const start = new Date(2026, 11, 28);
    render(<CustomRangeControls start={start} end={start} onStartChange={() => {}} onEndChange={() => {}} />);
    act(() => {
      fireEvent.click(screen.getByTestId("custom-start"));
    });
    const header = document.querySelector(".orv-calendar thead tr, .orv-calendar [role=row]")!;
    const first = header.querySelector("th, [role=columnheader]")!;
    expect(first.getAttribute("aria-label")).toBe(firstDay);
  });
});
