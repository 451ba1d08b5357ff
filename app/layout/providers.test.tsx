import { act, fireEvent, render, screen } from "@testing-library/react";
import { MemoryRouter } from "react-router";
import { afterEach, describe, expect, it, vi } from "vitest";
import { SessionExpiredError } from "@front/core/api/errors";
import { OfflineNotice } from "@front/ui/OfflineNotice";
import { GlobalErrorHandler } from "./GlobalErrorHandler";
import { ThemeProvider, useTheme } from "./ThemeProvider";
import { WindowThemeSync } from "./WindowThemeSync";

afterEach(() => {
  delete window.__ORVELLA__;
  document.documentElement.className = "";
});

describe("theme", () => {
  it("applies the stored theme to the root and makes the desktop window follow every change", async () => {
    const setTheme = vi.fn(async () => {});
    window.__ORVELLA__ = { setTheme } as never;
    localStorage.setItem("theme", "dark");
    let api!: ReturnType<typeof useTheme>;
    function Probe() {
      api = useTheme();
      return null;
    }
    render(
      <ThemeProvider>
        <WindowThemeSync />
        <Probe />
      </ThemeProvider>,
    );
    expect(document.documentElement.classList.contains("dark")).toBe(true);
    expect(setTheme).toHaveBeenLastCalledWith("dark");
    act(() => api.setTheme("light"));
    expect(document.documentElement.classList.contains("light")).toBe(true);
    expect(document.documentElement.classList.contains("dark")).toBe(false);
    expect(localStorage.getItem("theme")).toBe("light");
    expect(setTheme).toHaveBeenLastCalledWith("light");
  });

  it("an unknown stored value falls back to the system preference", () => {
    localStorage.setItem("theme", "purple");
    let api!: ReturnType<typeof useTheme>;
    function Probe() {
      api = useTheme();
      return null;
    }
    render(
      <ThemeProvider>
        <Probe />
      </ThemeProvider>,
    );
    expect(api.theme).toBe("system");
  });
});

describe("GlobalErrorHandler", () => {
  it("suppresses an escaped session expiry and logs other rejections", () => {
    const log = vi.spyOn(console, "error").mockImplementation(() => {});
    render(<GlobalErrorHandler>ok</GlobalErrorHandler>);
    const expired = new Event("unhandledrejection", { cancelable: true }) as PromiseRejectionEvent;
    Object.defineProperty(expired, "reason", { value: new SessionExpiredError() });
    window.dispatchEvent(expired);
    expect(expired.defaultPrevented).toBe(true);
    expect(log).not.toHaveBeenCalled();

    const other = new Event("unhandledrejection", { cancelable: true }) as PromiseRejectionEvent;
    Object.defineProperty(other, "reason", { value: new Error("boom") });
    window.dispatchEvent(other);
    expect(other.defaultPrevented).toBe(false);
    expect(log).toHaveBeenCalledWith("Unhandled promise rejection:", expect.any(Error));
  });
});

describe("OfflineNotice", () => {
  it("names the feature and links back to tracking", () => {
    render(
      <MemoryRouter>
        <OfflineNotice feature="The weekly view" />
      </MemoryRouter>,
    );
    expect(screen.getByRole("heading").textContent).toBe("The weekly view isn’t available offline");
    expect(
      screen.getByText(
        "This needs a connection to your account. It’ll be back as soon as you’re online again — your time tracking keeps working in the meantime.",
      ),
    ).toBeTruthy();
    const link = screen.getByRole("link", { name: "Go to tracking" });
    expect(link.getAttribute("href")).toBe("/track");
    fireEvent.click(link);
  });
});
