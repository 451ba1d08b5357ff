// What a new user meets first: the unlock, forced offline, emoji, failures, the zone editor, the
// narrow menu and an older cached profile.
import { describe, expect, it } from "vitest";
import { openSignedIn, settled } from "./harness/browser";
import { useSuite } from "./harness/fixture";
import { SettingsPage } from "./pages/SettingsPage";

const UNLOCK_CODE = process.env.VITE_DEV_UNLOCK_CODE ?? "2468";
const UNREACHABLE = "Can't reach the Orvella service. Check that it is running and try again.";
const suite = useSuite();

describe("first use", () => {
  it("the unlock from the sidebar's About dialog leaves no dialog open", async () => {
    const user = await suite.api.createUser();
    // Developer mode starts off only where the page is the service's own.
    const page = await suite.page({ webHost: true });
    await openSignedIn(page, user, "/track");
    await page.getByRole("button", { name: "About" }).click();
    await page.getByTestId("about-dialog").waitFor();
    await new SettingsPage(page).unlockDeveloperMode(UNLOCK_CODE);
    await page.waitForURL("**/settings/developer");
    await page.getByTestId("about-dialog").waitFor({ state: "detached" });
    expect(await page.getByRole("dialog").count()).toBe(0);
  });

  it("turning forced offline off is back online at once", async () => {
    const user = await suite.api.createUser();
    const page = await suite.page();
    await page.goto("/verify-email");
    await page.evaluate(() => localStorage.setItem("qz_dev_mode", "true"));
    await openSignedIn(page, user, "/settings/developer");
    await page.getByTestId("force-offline-switch").click();
    await page.locator('a[aria-label="History"][data-offline="true"]').waitFor();
    // A screen's request while forced offline marks the service unreachable.
    await page.getByRole("link", { name: "Track" }).click();
    await page.waitForURL("**/track");
    await page.locator('[data-slot="offline-status"]').waitFor();
    await settled(page);
    await page.goBack();
    await page.getByTestId("force-offline-switch").waitFor();
    await page.getByTestId("force-offline-switch").click();
    await page.locator('a[aria-label="History"]:not([data-offline])').waitFor({ timeout: 2_000 });
  });

  it("draws an emoji in the colour emoji font", async () => {
    const page = await suite.page();
    await page.goto("/signin");
    const width = await page.evaluate(async () => {
      await document.fonts.ready;
      const span = document.createElement("span");
      span.textContent = "💻";
      document.body.append(span);
      return span.getBoundingClientRect().width;
    });
    expect(width).toBeGreaterThan(0);
    // Drawn through the page's own font stack, the emoji has coloured pixels, not a grey box.
    const coloured = await page.evaluate(() => {
      const canvas = document.createElement("canvas");
      canvas.width = canvas.height = 48;
      const ctx = canvas.getContext("2d")!;
      ctx.font = `32px ${getComputedStyle(document.body).fontFamily}`;
      ctx.fillText("💻", 4, 36);
      const data = ctx.getImageData(0, 0, 48, 48).data;
      let count = 0;
      for (let i = 0; i < data.length; i += 4) {
        const [r, g, b, a] = [data[i], data[i + 1], data[i + 2], data[i + 3]];
        if (a > 0 && Math.max(r, g, b) - Math.min(r, g, b) > 40) count++;
      }
      return count;
    });
    expect(coloured).toBeGreaterThan(20);
  });

  it("says plainly that the service can't be reached", async () => {
    const page = await suite.page();
    await page.goto("/signin");
    await page.route("**/api/auth/login/", (route) => route.abort("connectionrefused"));
    await page.getByTestId("email-input").fill("someone@example.com");
    await page.getByTestId("password-input").fill("correct-horse-1");
    await page.getByTestId("login-button").click();
    await page.getByText(UNREACHABLE).waitFor();
    await page.unroute("**/api/auth/login/");
    // Readable across origins, so the page meets the 500 itself rather than a refused answer.
    await page.route("**/api/auth/login/", (route) =>
      route.fulfill({ status: 500, body: "<h1>oops</h1>", headers: { "Access-Control-Allow-Origin": suite.uiOrigin } }),
    );
    await page.getByTestId("login-button").click();
    await page.getByText(UNREACHABLE).waitFor();
    expect(await page.getByText("Failed to fetch").count()).toBe(0);
  });

  it("chooses a time zone by keyboard", async () => {
    const user = await suite.api.createUser();
    const page = await suite.page();
    await openSignedIn(page, user, "/profile");
    await page.getByTestId("timezone-button").click();
    await page.getByRole("combobox", { name: "Search timezone" }).fill("tokyo");
    await page.keyboard.press("Enter");
    await page.getByRole("button", { name: "Save" }).click();
    await expect
      .poll(async () => (await suite.api.call(user.access, "GET", "auth/profile/")).user?.timezone ?? null)
      .toBe("Asia/Tokyo");
  });

  it("closes the narrow menu on Escape", async () => {
    const page = await suite.page({ width: 500, height: 800 });
    await page.goto("/signin");
    await page.getByRole("button", { name: "Open menu" }).click();
    await page.getByRole("dialog", { name: "Menu" }).waitFor();
    await page.keyboard.press("Escape");
    await page.getByRole("dialog", { name: "Menu" }).waitFor({ state: "detached" });
  });

  it("opens the profile from a cached user without a time zone", async () => {
    const user = await suite.api.createUser();
    const { timezone: _dropped, ...older } = user.user as Record<string, unknown>;
    const page = await suite.page();
    await openSignedIn(page, { ...user, user: older }, "/profile");
    await page.getByTestId("profile-email").waitFor();
    expect(await page.getByText("Something went wrong").count()).toBe(0);
  });
});
