// Google and Apple sign-in in the browser: the development authorization page opens in a new
// window and its redirect comes back to this origin.
import { describe, expect, it } from "vitest";
import { uniqueEmail } from "./harness/api";
import { useSuite } from "./harness/fixture";

const suite = useSuite();

describe.each([
  ["Google", "google-signin-button", "/signin"],
  ["Apple", "apple-signin-button", "/signup"],
])("%s sign-in", (_name, buttonId, start) => {
  it("signs in through the authorization window and lands on /track", async () => {
    const page = await suite.page();
    await page.goto(start);
    const email = uniqueEmail(buttonId.split("-")[0]);
    const [popup] = await Promise.all([page.waitForEvent("popup"), page.getByTestId(buttonId).click()]);
    await popup.getByRole("button", { name: "Allow" }).waitFor();
    await popup.locator("#email").fill(email);
    await popup.getByRole("button", { name: "Allow" }).click();
    await page.waitForURL("**/track");
    const social = await page.evaluate(() => localStorage.getItem("social_account"));
    expect(social).not.toBeNull();
    expect(await page.evaluate(() => JSON.parse(localStorage.getItem("user_data") ?? "{}").email)).toBe(email);
  });

  it("stays put, without a message, when the user refuses", async () => {
    const page = await suite.page();
    await page.goto(start);
    const [popup] = await Promise.all([page.waitForEvent("popup"), page.getByTestId(buttonId).click()]);
    await popup.getByRole("button", { name: "Deny" }).click();
    await popup.waitForEvent("close");
    await page.getByTestId(buttonId).and(page.locator(":enabled")).waitFor();
    expect(new URL(page.url()).pathname).toBe(start);
    expect(await page.locator("[data-slot=error-box]").count()).toBe(0);
  });
});

describe("an account made through Google", () => {
  it("shows its sign-in method and can create a password", async () => {
    const page = await suite.page();
    await page.goto("/signin");
    const email = uniqueEmail("nopassword");
    const [popup] = await Promise.all([page.waitForEvent("popup"), page.getByTestId("google-signin-button").click()]);
    await popup.locator("#email").fill(email);
    await popup.getByRole("button", { name: "Allow" }).click();
    await page.waitForURL("**/track");

    await page.goto("/profile");
    await page.getByTestId("sign-in-method").waitFor();
    expect(await page.getByTestId("sign-in-method").textContent()).toBe(`Google · ${email.split("@")[0]}`);
    const section = page.getByTestId("password-section");
    expect(await section.locator("button[aria-expanded]").textContent()).toContain("Create password");
    await section.locator("button[aria-expanded]").click();
    await page.getByLabel("New Password", { exact: true }).fill("created-password-4");
    await page.getByLabel("Confirm New Password").fill("created-password-4");
    await page.getByRole("button", { name: "Set Password", exact: true }).click();
    await page.getByText("Password set successfully! You can now sign in with your email and password.").waitFor();
    expect((await suite.api.login(email, "created-password-4")).status).toBe(200);
  });
});
