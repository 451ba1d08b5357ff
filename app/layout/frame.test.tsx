import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { createMemoryRouter, RouterProvider } from "react-router";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { routes } from "@app/routes";
import { connectivityState } from "@front/core/stores/ConnectivityState";
import { deviceTimeZone } from "@front/core/time/deviceTimeZone";
import { ErrorBoundary } from "./ErrorBoundary";

const USER = { id: 7, email: "a@b.c", timezone: "UTC" };

function jwt(): string {
  const part = (o: object) => btoa(JSON.stringify(o)).replace(/=+$/, "");
  return `${part({ alg: "HS256" })}.${part({ exp: Date.now() / 1000 + 3600 })}.sig`;
}

let current: unknown;
let profile: Record<string, unknown>;

beforeEach(() => {
  current = null;
  profile = USER;
  localStorage.setItem("access_token", jwt());
  localStorage.setItem("refresh_token", "r");
  localStorage.setItem("user_data", JSON.stringify(USER));
  vi.stubGlobal(
    "WebSocket",
    class {
      readyState = 0;
      close() {}
      send() {}
    },
  );
  vi.stubGlobal(
    "fetch",
    vi.fn(async (url: string) => {
      const path = String(url).replace(/^.*\/api\//, "");
      if (path === "auth/profile/") return new Response(JSON.stringify({ user: profile }));
      if (path === "time-tracking/current/") return new Response(JSON.stringify(current));
      return new Response("[]");
    }),
  );
});

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
  connectivityState.reportServiceReachable(true);
  document.documentElement.removeAttribute("data-fullscreen");
});

async function renderAt(path: string) {
  const router = createMemoryRouter(routes, { initialEntries: [path] });
  render(<RouterProvider router={router} />);
  await screen.findByRole("link", { name: "Track" });
  return router;
}

describe("desktop sidebar", () => {
  it("dims History and Statistics while offline and marks them not available", async () => {
    await renderAt("/track");
    act(() => connectivityState.reportServiceReachable(false));
    for (const label of ["History", "Statistics"]) {
      const link = screen.getByRole("link", { name: label });
      expect(link.className).toContain("opacity-40");
      expect(link.getAttribute("title")).toBe("Not available offline");
    }
    expect(screen.getByRole("link", { name: "Track" }).className).not.toContain("opacity-40");
    fireEvent.focus(screen.getByRole("link", { name: "History" }));
    expect((await screen.findAllByText("History — not available offline")).length).toBeGreaterThan(0);
  });

  it("tints the active entry and shows the running dot while an entry runs", async () => {
    current = {
      id: 1,
      activity_id: 2,
      activity_name: "Work",
      activity_icon: null,
      activity_icon_color: null,
      start_time: new Date().toISOString(),
      end_time: null,
      duration: null,
      is_active: true,
      today_start_time: null,
      created_at: "",
      updated_at: "",
    };
    await renderAt("/weekly");
    expect(screen.getByRole("link", { name: "Statistics" }).getAttribute("aria-current")).toBe("page");
    await vi.waitFor(() => expect(document.querySelector('[data-slot="running-dot"]')).not.toBeNull());
  });

  it("hides the sidebar and the indent in fullscreen mode", async () => {
    await renderAt("/track");
    expect(document.querySelector('[data-slot="app-shell"]')!.getAttribute("data-framed")).toBe("true");
    act(() => document.documentElement.setAttribute("data-fullscreen", "true"));
    await vi.waitFor(() => expect(document.querySelector('[data-slot="desktop-sidebar"]')).toBeNull());
    expect(document.querySelector('[data-slot="app-shell"]')!.getAttribute("data-framed")).toBe("false");
  });
});

describe("time-zone banner", () => {
  it("after Keep current it stays hidden for this device zone in this session", async () => {
    profile = { ...USER, timezone: "Asia/Tokyo" };
    localStorage.setItem("user_data", JSON.stringify(profile));
    await renderAt("/track");
    expect(await screen.findByText("Timezone mismatch detected.")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Keep current" }));
    expect(screen.queryByText("Timezone mismatch detected.")).toBeNull();
    expect(sessionStorage.getItem("timezone_mismatch_dismissed")).toBe(deviceTimeZone());
  });
});

describe("error screen", () => {
  it("replaces the page and its button clears the stored session", () => {
    function Broken(): never {
      throw new Error("render failed");
    }
    vi.spyOn(console, "error").mockImplementation(() => {});
    const assign = vi.fn();
    vi.stubGlobal("location", { ...window.location, assign });
    render(
      <ErrorBoundary>
        <Broken />
      </ErrorBoundary>,
    );
    expect(screen.getByText("Something went wrong")).toBeTruthy();
    expect(screen.getByText("An unexpected error occurred. Please try signing in again.")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Sign In" }));
    expect(localStorage.getItem("access_token")).toBeNull();
    expect(localStorage.getItem("user_data")).toBeNull();
    expect(assign).toHaveBeenCalledWith("/signin");
  });
});

describe("time-zone update", () => {
  it("shows the service's message, or the fallback, beside the buttons when the update fails", async () => {
    profile = { ...USER, timezone: "Asia/Tokyo" };
    localStorage.setItem("user_data", JSON.stringify(profile));
    const fetchMock = globalThis.fetch as unknown as ReturnType<typeof vi.fn>;
    const original = fetchMock.getMockImplementation() as (url: string, init?: RequestInit) => Promise<Response>;
    fetchMock.mockImplementation((url: string, init?: RequestInit) =>
      init?.method === "PATCH"
        ? Promise.resolve(new Response(JSON.stringify({ timezone: ["Unknown time zone."] }), { status: 400 }))
        : original(url, init),
    );
    await renderAt("/track");
    fireEvent.click(await screen.findByRole("button", { name: "Update timezone" }));
    expect(await screen.findByText("Unknown time zone.")).toBeTruthy();
    expect(screen.getByText("Timezone mismatch detected.")).toBeTruthy();
  });
});

describe("site header inside the desktop window", () => {
  const shell = {
    invoke: vi.fn(async () => null),
    listen: vi.fn(async () => () => {}),
    setTheme: vi.fn(async () => {}),
    setFullscreen: vi.fn(async () => {}),
  };

  it.each([
    { path: "/signin", header: false },
    { path: "/signup", header: false },
    { path: "/forgot-password", header: false },
    { path: "/reset-password/abc", header: true },
  ])("$path shows the header: $header", async ({ path, header }) => {
    localStorage.clear();
    vi.stubGlobal("__ORVELLA__", shell);
    const router = createMemoryRouter(routes, { initialEntries: [path] });
    render(<RouterProvider router={router} />);
    await screen.findAllByRole("button");
    expect(screen.queryAllByText("Time Management Platform").length > 0).toBe(header);
  });
});
