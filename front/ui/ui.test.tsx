import { act, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { Button } from "./button";
import { HAPTIC_PATTERNS, haptic } from "./haptics";
import { ToastProvider, useToast } from "./toast";

afterEach(() => {
  vi.useRealTimers();
});

describe("toasts", () => {
  it("two toasts shown a second apart each leave four seconds after they came, in order", () => {
    vi.useFakeTimers();
    let show!: ReturnType<typeof useToast>["showToast"];
    function Probe() {
      show = useToast().showToast;
      return null;
    }
    render(
      <ToastProvider>
        <Probe />
      </ToastProvider>,
    );
    act(() => show("First", "success"));
    act(() => vi.advanceTimersByTime(1000));
    act(() => show("Second", "error"));
    expect(screen.getAllByRole("alert").map((t) => t.textContent)).toEqual(["First", "Second"]);
    expect(screen.getByText("Second").getAttribute("data-variant")).toBe("error");
    act(() => vi.advanceTimersByTime(3000));
    expect(screen.getAllByRole("alert").map((t) => t.textContent)).toEqual(["Second"]);
    act(() => vi.advanceTimersByTime(1000));
    expect(screen.queryAllByRole("alert")).toHaveLength(0);
  });

  it("useToast outside the provider fails with its message", () => {
    function Bad() {
      useToast();
      return null;
    }
    vi.spyOn(console, "error").mockImplementation(() => {});
    expect(() => render(<Bad />)).toThrow("useToast must be used within ToastProvider");
  });
});

describe("Button", () => {
  it.each([
    [{}, "default", "default"],
    [{ variant: "destructive", size: "icon-sm" }, "destructive", "icon-sm"],
    [{ variant: "link", size: "lg" }, "link", "lg"],
  ] as const)("carries its variant and size as attributes (%j)", (props, variant, size) => {
    render(<Button {...props}>Go</Button>);
    const button = screen.getByRole("button", { name: "Go" });
    expect(button.dataset).toMatchObject({ slot: "button", variant, size });
  });
});

describe("haptics", () => {
  it("vibrates with the pattern where the host can, and does nothing elsewhere", () => {
    const vibrate = vi.fn();
    Object.defineProperty(navigator, "vibrate", { value: vibrate, configurable: true });
    haptic("success");
    expect(vibrate).toHaveBeenCalledWith([30, 50, 30]);
    expect(HAPTIC_PATTERNS.selection).toBe(10);
    Object.defineProperty(navigator, "vibrate", { value: undefined, configurable: true });
    expect(() => haptic("error")).not.toThrow();
  });
});
