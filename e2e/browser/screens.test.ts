// Captures every account and settings screen in both themes when ORVELLA_SCREENSHOTS names a folder.
import { mkdirSync } from "node:fs";
import path from "node:path";
import { describe, it } from "vitest";
import { openSignedIn, settled } from "./harness/browser";
import { useSuite } from "./harness/fixture";

const outDir = process.env.ORVELLA_SCREENSHOTS;
const suite = useSuite();

describe.skipIf(!outDir)("screenshots", () => {
  it.each(["light", "dark"] as const)("%s theme", async (theme) => {
    mkdirSync(outDir!, { recursive: true });
    const shot = async (page: import("playwright-core").Page, name: string) => {
      await settled(page);
      await page.screenshot({ path: path.join(outDir!, `${name}-${theme}.png`), fullPage: true });
    };
    const user = await suite.api.createUser();
    // The unlock dialog needs developer mode off, as it is where the service serves the UI.
    const page = await suite.page({ colorScheme: theme, width: 1280, height: 860, webHost: true });

    for (const [route, name, ready] of [
      ["/signin", "signin", "login-button"],
      ["/signup", "signup", "signup-button"],
      ["/forgot-password", "forgot-password", "email-input"],
      ["/reset-password/sample-token", "reset-password", "new-password-input"],
    ] as const) {
      await page.goto(route);
      await page.getByTestId(ready).waitFor();
      await shot(page, name);
    }
    await page.getByTestId("new-password-input").fill("short");
    await page.getByRole("button", { name: "Reset Password" }).click();
    await shot(page, "reset-password-errors");

    await page.goto("/signin");
    await page.getByTestId("email-input").fill(user.email);
    await page.getByTestId("password-input").fill("wrong-password");
    await page.getByTestId("login-button").click();
    await page.locator("[data-slot=error-box], [data-slot=form-field] [role=alert]").first().waitFor();
    await shot(page, "signin-error");

    await page.goto("/forgot-password");
    await page.getByTestId("email-input").fill(user.email);
    await page.getByRole("button", { name: "Send Reset Link" }).click();
    await page.getByRole("heading", { name: "Check Your Email" }).waitFor();
    await shot(page, "forgot-password-sent");

    await page.goto("/verify-email/not-a-token");
    await page.getByTestId("error-circle-icon").waitFor();
    await shot(page, "verify-email-error");

    const link = await suite.api.latestLinkTo(user.email, "verify-email");
    await page.goto(link);
    await page.getByTestId("check-circle-icon").waitFor();
    await shot(page, "verify-email-success");

    await openSignedIn(page, user, "/profile");
    await page.getByTestId("profile-email").waitFor();
    await shot(page, "profile");
    await page.getByTestId("password-section").locator("button[aria-expanded]").click();
    await page.getByTestId("clear-data-section").locator("button[aria-expanded]").click();
    await shot(page, "profile-sections-open");
    await page.getByTestId("timezone-button").click();
    await page.getByPlaceholder("Search timezone...").fill("europe");
    await shot(page, "profile-timezone-picker");
    await page.keyboard.press("Escape");

    for (const tab of ["general", "downloads", "help"]) {
      await page.goto(`/settings/${tab}`);
      await page.getByTestId(`tab-${tab}`).waitFor();
      await shot(page, `settings-${tab}`);
    }
    await page.getByTestId("app-version").click({ clickCount: 1 });
    for (let i = 0; i < 6; i++) await page.getByTestId("app-version").click();
    await page.getByTestId("unlock-dialog").waitFor();
    await shot(page, "settings-unlock-dialog");
    await page.keyboard.press("Escape");

    await page.evaluate(() => localStorage.setItem("qz_dev_mode", "true"));
    await page.goto("/settings/developer");
    await page.getByTestId("endpoint-production").waitFor();
    await shot(page, "settings-developer");

    const narrow = await suite.page({ colorScheme: theme, width: 800, height: 860 });
    await openSignedIn(narrow, user, "/settings");
    await narrow.getByTestId("settings-index-general").waitFor();
    await shot(narrow, "settings-index-narrow");
    await narrow.getByTestId("settings-index-help").click();
    await narrow.getByTestId("settings-back").waitFor();
    await shot(narrow, "settings-help-narrow");
  });
});
