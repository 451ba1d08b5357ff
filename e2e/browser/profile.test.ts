// The profile's account management against the real service.
import { describe, expect, it } from "vitest";
import { openSignedIn } from "./harness/browser";
import { useSuite } from "./harness/fixture";
import { ProfilePage } from "./pages/ProfilePage";
import { SignInPage } from "./pages/SignInPage";

const suite = useSuite();

describe("profile", () => {
  it("resends the verification mail at most once a minute, also across a reload", async () => {
    const user = await suite.api.createUser();
    const mailsBefore = await suite.api.mailCountTo(user.email);
    const page = await suite.page();
    await openSignedIn(page, user, "/profile");
    await page.getByTestId("resend-verification").click();
    await page.getByText("Verification email sent! Please check your inbox.").waitFor();
    await page
      .getByTestId("resend-verification")
      .filter({ hasText: /^\d+s$/ })
      .waitFor();
    expect(await page.getByTestId("resend-verification").isDisabled()).toBe(true);
    expect(await suite.api.mailCountTo(user.email)).toBe(mailsBefore + 1);
    await page.reload();
    const text = await page
      .getByTestId("resend-verification")
      .filter({ hasText: /^\d+s$/ })
      .textContent();
    expect(Number(text?.replace("s", ""))).toBeGreaterThan(50);
  });

  it("changes the time zone", async () => {
    const user = await suite.api.createUser();
    const page = await suite.page();
    await openSignedIn(page, user, "/profile");
    const profile = new ProfilePage(page);
    await profile.chooseTimezone("new york", "America/New_York");
    await page.getByRole("button", { name: "Save" }).click();
    await page.getByText("Saved").waitFor();
    const { json } = await suite.api.request("GET", "auth/profile/", undefined, user.access);
    expect(json.user.timezone).toBe("America/New_York");
  });

  it("cancels a chosen zone without sending it", async () => {
    const user = await suite.api.createUser();
    const page = await suite.page();
    await openSignedIn(page, user, "/profile");
    const profile = new ProfilePage(page);
    await profile.chooseTimezone("tokyo", "Asia/Tokyo");
    await page.getByRole("button", { name: "Cancel" }).click();
    expect(await page.getByTestId("timezone-button").textContent()).toContain("UTC");
    const { json } = await suite.api.request("GET", "auth/profile/", undefined, user.access);
    expect(json.user.timezone).toBe("UTC");
  });

  it("changes the password", async () => {
    const user = await suite.api.createUser();
    const page = await suite.page();
    await openSignedIn(page, user, "/profile");
    const profile = new ProfilePage(page);
    await profile.changePassword(user.password, "changed-password-9");
    await page.getByText("Password changed successfully!").waitFor();
    expect((await suite.api.login(user.email, "changed-password-9")).status).toBe(200);
    expect((await suite.api.login(user.email, user.password)).status).toBeGreaterThanOrEqual(400);
  });

  it("clears all data only after the exact word", async () => {
    const user = await suite.api.createUser();
    const created = await suite.api.request(
      "POST",
      "activities/",
      { name: "Reading", icon: null, icon_color: null, parent_id: null, trackable: true, assignments: [], goal: null },
      user.access,
    );
    expect(created.status).toBeLessThan(300);

    const page = await suite.page();
    await openSignedIn(page, user, "/profile");
    const profile = new ProfilePage(page);
    await profile.openSection("clear-data-section");
    const confirm = page.getByTestId("clear-data-confirm");
    const button = page.getByRole("button", { name: "Clear all data", exact: true });
    for (const almost of ["Delete", " delete", "delete "]) {
      await confirm.fill(almost);
      expect(await button.isDisabled()).toBe(true);
    }
    await confirm.fill("delete");
    await button.click();
    await page.getByText("All data cleared successfully.").waitFor();
    const { json } = await suite.api.request("GET", "activities/", undefined, user.access);
    expect(json).toEqual([]);
    // The section closes by itself.
    await page.getByText("All data cleared successfully.").waitFor({ state: "detached", timeout: 5_000 });
  });

  it("deletes the account and signs out", async () => {
    const user = await suite.api.createUser();
    const page = await suite.page();
    await openSignedIn(page, user, "/profile");
    const profile = new ProfilePage(page);
    await profile.openSection("delete-account-section");
    await page.getByTestId("delete-account-confirm").fill("delete");
    await page.getByRole("button", { name: "Delete my account" }).click();
    await page.waitForURL((url) => url.pathname === "/signup" || url.pathname === "/signin");
    expect((await suite.api.login(user.email, user.password)).status).toBeGreaterThanOrEqual(400);

    const signIn = new SignInPage(await suite.page());
    await signIn.open();
    await signIn.signIn(user.email, user.password);
    await signIn.generalError().or(signIn.fieldErrors()).first().waitFor();
  });

  it("disables the account actions while offline", async () => {
    const user = await suite.api.createUser();
    const page = await suite.page();
    await page.goto("/verify-email");
    await page.evaluate(() => localStorage.setItem("qz_dev_force_offline", "true"));
    await openSignedIn(page, user, "/profile");
    await page.getByTestId("profile-email").waitFor();
    expect(await page.getByTestId("resend-verification").isDisabled()).toBe(true);
    expect(await page.getByTestId("resend-verification").getAttribute("title")).toBe("Not available offline");
    for (const section of ["password-section", "clear-data-section", "delete-account-section"]) {
      const header = page.getByTestId(section).locator("button[aria-expanded]");
      expect(await header.isDisabled()).toBe(true);
      expect(await header.getAttribute("title")).toBe("Not available offline");
    }
  });
});
