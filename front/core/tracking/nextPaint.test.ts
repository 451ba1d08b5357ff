import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { afterNextPaint, PAINT_WAIT_MS } from "./nextPaint";

describe("afterNextPaint", () => {
  let frames: (() => void)[];
  beforeEach(() => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    frames = [];
    vi.stubGlobal("requestAnimationFrame", (callback: () => void) => frames.push(callback));
  });
  afterEach(() => {
    vi.useRealTimers();
    vi.unstubAllGlobals();
    vi.restoreAllMocks();
  });

  it.each([
    { page: "visible", frame: true, settlesAfterMs: 0 },
    // Frames stall (an occluded window): the work still goes out.
    { page: "visible", frame: false, settlesAfterMs: PAINT_WAIT_MS },
    // A hidden page draws no frames at all (the window sits in the tray).
    { page: "hidden", frame: false, settlesAfterMs: 0 },
  ] as const)(
    "a $page page with frame=$frame settles after $settlesAfterMs ms",
    async ({ page, frame, settlesAfterMs }) => {
      vi.spyOn(document, "visibilityState", "get").mockReturnValue(page);
      let settled = false;
      void afterNextPaint().then(() => (settled = true));
      await vi.advanceTimersByTimeAsync(0);
      if (page === "visible") {
        // Nothing goes before the frame that paints the change.
        expect(settled).toBe(false);
        if (frame) frames.shift()!();
      }
      await vi.advanceTimersByTimeAsync(settlesAfterMs);
      expect(settled).toBe(true);
    },
  );
});
