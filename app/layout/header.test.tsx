import { act, fireEvent, render, screen } from "@testing-library/react";
import { createMemoryRouter, RouterProvider } from "react-router";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { routes } from "@app/routes";

function mockWidth(wide: boolean) {
  vi.stubGlobal(
    "matchMedia",
    vi.fn((query: string) => ({
      matches: query.includes("min-width") ? wide : false,
      addEventListener: () => {},
      removeEventListener: () => {},
    })),
  );
}

beforeEach(() => {
  vi.stubGlobal(
    "fetch",
    vi.fn(async () => new Response("null")),
  );
});

afterEach(() => {
  vi.unstubAllGlobals();
});

async function openSignIn() {
  const router = createMemoryRouter(routes, { initialEntries: ["/signin"] });
  render(<RouterProvider router={router} />);
  await screen.findByText("Time Management Platform");
  // The page's own chunk focuses its first field when it arrives; let it land before the menu.
  await screen.findByTestId("email-input");
  return router;
}

describe("public header", () => {
  it("on a wide window shows Sign In and Sign Up links beside the theme button", async () => {
    mockWidth(true);
    await openSignIn();
    const header = document.querySelector('[data-slot="public-header"]') as HTMLElement;
    const links = Array.from(header.querySelectorAll("a")).map((a) => [a.textContent, a.getAttribute("href")]);
    expect(links).toContainEqual(["Sign In", "/signin"]);
    expect(links).toContainEqual(["Sign Up", "/signup"]);
    expect(header.querySelector('button[aria-label="Theme"]')).not.toBeNull();
  });

  it("on a narrow window opens a side menu that the backdrop closes and locks scrolling meanwhile", async () => {
    mockWidth(false);
    await openSignIn();
    fireEvent.click(screen.getByRole("button", { name: "Open menu" }));
    expect(screen.getByRole("dialog", { name: "Menu" })).toBeTruthy();
    expect(document.body.style.overflow).toBe("hidden");
    act(() => {
      fireEvent.click(document.querySelector('[data-slot="menu-backdrop"]')!);
    });
    expect(screen.queryByRole("dialog", { name: "Menu" })).toBeNull();
    expect(document.body.style.overflow).toBe("");
  });

  it("closes the narrow menu on Escape and gives focus back to its button", async () => {
    mockWidth(false);
    await openSignIn();
    const opener = screen.getByRole("button", { name: "Open menu" });
    opener.focus();
    fireEvent.click(opener);
    const menu = screen.getByRole("dialog", { name: "Menu" });
    expect(menu.contains(document.activeElement)).toBe(true);
    fireEvent.keyDown(document.activeElement!, { key: "Escape" });
    await vi.waitFor(() => expect(screen.queryByRole("dialog", { name: "Menu" })).toBeNull());
    await vi.waitFor(() => expect(document.activeElement).toBe(opener));
  });
});
