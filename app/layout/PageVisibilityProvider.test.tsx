import { fireEvent, render } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { PageVisibilityProvider, REST_AFTER_MS } from "./PageVisibilityProvider";

const root = document.documentElement;
const resting = () => root.classList.contains("page-resting");
let focused = true;

function inShell(inside: boolean) {
  if (inside) window.__ORVELLA__ = {} as never;
  else delete window.__ORVELLA__;
}

beforeEach(() => {
  vi.useFakeTimers();
  focused = true;
  vi.spyOn(document, "hasFocus").mockImplementation(() => focused);
});

afterEach(() => {
  vi.useRealTimers();
  delete window.__ORVELLA__;
  root.className = "";
});

describe("the desktop window's looping animations rest while nobody uses it", () => {
  it("rest after a quiet minute counted from the last input, and wake at the next input", () => {
    inShell(true);
    render(<PageVisibilityProvider>page</PageVisibilityProvider>);
    vi.advanceTimersByTime(REST_AFTER_MS - 1000);
    expect(resting()).toBe(false);
    fireEvent.pointerMove(window);
    vi.advanceTimersByTime(REST_AFTER_MS - 1000);
    expect(resting()).toBe(false);
    vi.advanceTimersByTime(1000);
    expect(resting()).toBe(true);
    fireEvent.keyDown(window, { key: "a" });
    expect(resting()).toBe(false);
    vi.advanceTimersByTime(REST_AFTER_MS);
    expect(resting()).toBe(true);
  });

  it.each(["pointerMove", "pointerDown", "keyDown", "wheel", "touchStart"] as const)(
    "%s wakes a resting window",
    (event) => {
      inShell(true);
      render(<PageVisibilityProvider>page</PageVisibilityProvider>);
      vi.advanceTimersByTime(REST_AFTER_MS);
      expect(resting()).toBe(true);
      fireEvent[event](document.body);
      expect(resting()).toBe(false);
    },
  );

  it("rest at once when the window loses the focus and wake when it gets it back", () => {
    inShell(true);
    render(<PageVisibilityProvider>page</PageVisibilityProvider>);
    focused = false;
    fireEvent.blur(window);
    expect(resting()).toBe(true);
    // A blurred window's quiet minute ends in nothing new: it rests already.
    vi.advanceTimersByTime(REST_AFTER_MS * 2);
    focused = true;
    fireEvent.focus(window);
    expect(resting()).toBe(false);
    vi.advanceTimersByTime(REST_AFTER_MS);
    expect(resting()).toBe(true);
  });

  it("start resting in a window that opens without the focus", () => {
    inShell(true);
    focused = false;
    render(<PageVisibilityProvider>page</PageVisibilityProvider>);
    expect(resting()).toBe(true);
  });

  it("leave the root as it was when the provider goes", () => {
    inShell(true);
    const { unmount } = render(<PageVisibilityProvider>page</PageVisibilityProvider>);
    vi.advanceTimersByTime(REST_AFTER_MS);
    unmount();
    expect(resting()).toBe(false);
    fireEvent.blur(window);
    expect(resting()).toBe(false);
  });

  it("never rest in a browser tab", () => {
    inShell(false);
    render(<PageVisibilityProvider>page</PageVisibilityProvider>);
    vi.advanceTimersByTime(REST_AFTER_MS * 2);
    focused = false;
    fireEvent.blur(window);
    expect(resting()).toBe(false);
  });
});
