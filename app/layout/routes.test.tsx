import { act, render, screen } from "@testing-library/react";
import { createMemoryRouter, RouterProvider } from "react-router";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { pageFolderOf, preloadPage, routes } from "@app/routes";
import { tokenStore } from "@front/core/stores/TokenStore";

function jwt(exp: number): string {
  const part = (o: object) => btoa(JSON.stringify(o)).replace(/=+$/, "").replace(/\+/g, "-").replace(/\//g, "_");
  return `${part({ alg: "HS256" })}.${part({ exp })}.sig`;
}

function renderAt(path: string) {
  const router = createMemoryRouter(routes, { initialEntries: [path] });
  render(<RouterProvider router={router} />);
  return router;
}

function answer(body: unknown, status = 200): Response {
  return new Response(body === undefined ? null : JSON.stringify(body), { status });
}

const user = { id: 7, email: "a@b.c", timezone: "UTC" };

beforeEach(() => {
  // Screens that get drawn (the board, the public frame) size themselves with one; jsdom has none.
  vi.stubGlobal(
    "ResizeObserver",
    class {
      observe() {}
      unobserve() {}
      disconnect() {}
    },
  );
});

afterEach(() => {
  vi.unstubAllGlobals();
  delete window.__ORVELLA__;
});

describe("route session rules", () => {
  it.each([
    ["/statistics", "/signup"],
    ["/settings/areas", "/signup"],
    ["/track", "/signin"],
    ["/", "/signin"],
  ])("a signed-out visit to %s ends on %s", async (path, target) => {
    const router = renderAt(path);
    await vi.waitFor(() => expect(router.state.location.pathname).toBe(target));
  });

  it("shows the dashboard spinner while start-up decides", async () => {
    tokenStore.setTokens(jwt(Date.now() / 1000 - 60), "refresh");
    tokenStore.setUser(user as never);
    let release!: (r: Response) => void;
    vi.stubGlobal(
      "fetch",
      vi.fn(() => new Promise<Response>((r) => (release = r))),
    );
    const router = renderAt("/statistics");
    expect(screen.getByText("Loading your dashboard...")).toBeTruthy();
    await act(async () => release(answer({ detail: "bad" }, 401)));
    await vi.waitFor(() => expect(router.state.location.pathname).toBe("/signup"));
  });

  it("sends a signed-in visitor of /signin on to /track with the sidebar", async () => {
    tokenStore.setTokens(jwt(Date.now() / 1000 + 3600), "refresh");
    tokenStore.setUser(user as never);
    vi.stubGlobal(
      "fetch",
      vi.fn(async (url: string) => (String(url).endsWith("auth/profile/") ? answer({ user }) : answer(null))),
    );
    vi.stubGlobal(
      "WebSocket",
      class {
        readyState = 0;
        close() {}
        send() {}
      } as never,
    );
    const router = renderAt("/signin");
    await vi.waitFor(() => expect(router.state.location.pathname).toBe("/track"));
    expect(await screen.findByRole("link", { name: "Statistics" })).toBeTruthy();
  });

  it("answers unknown paths with the not-found text", () => {
    renderAt("/no/such/page");
    expect(screen.getByText("404: This page could not be found.")).toBeTruthy();
    expect(document.title).toBe("Page not found · Orvella");
  });

  it("names the window after the page and focuses the first field of sign-in", async () => {
    renderAt("/signin");
    await vi.waitFor(() => expect(document.title).toBe("Sign In · Orvella"));
    const email = await screen.findByTestId("email-input");
    expect(document.activeElement).toBe(email);
  });

  it("forwards / inside the desktop shell at once by the stored token", async () => {
    window.__ORVELLA__ = { setTheme: async () => {} } as never;
    tokenStore.setTokens(jwt(Date.now() / 1000 + 3600), "r");
    tokenStore.setUser(user as never);
    vi.stubGlobal(
      "fetch",
      vi.fn(async (url: string) => (String(url).endsWith("auth/profile/") ? answer({ user }) : answer(null))),
    );
    vi.stubGlobal(
      "WebSocket",
      class {
        readyState = 0;
        close() {}
        send() {}
      } as never,
    );
    const router = renderAt("/");
    expect(router.state.location.pathname).toBe("/track");
  });
});

describe("the first screen", () => {
  it.each([
    ["/signin", "signin"],
    ["/settings/areas/", "settings/areas"],
    ["/", ""],
  ])("of %s is loaded from the folder %j", (path, folder) => {
    expect(pageFolderOf(path)).toBe(folder);
  });

  it("draws in the first render once preloaded, without the loading fallback", async () => {
    await preloadPage("forgot-password");
    renderAt("/forgot-password");
    expect(screen.queryByRole("status", { name: "Loading" })).toBeNull();
    expect(screen.getByText("Enter your email to receive a reset link")).toBeTruthy();
  });
});
