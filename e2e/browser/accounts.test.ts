// Sign-up, verification, sign-in and password reset through the real screens and service.
import { describe, expect, it, vi } from "vitest";
import { uniqueEmail } from "./harness/api";
import { useSuite } from "./harness/fixture";
import { ProfilePage } from "./pages/ProfilePage";
import { ForgotPasswordPage, ResetPasswordPage } from "./pages/PasswordPages";
import { SignInPage } from "./pages/SignInPage";
import { SignUpPage } from "./pages/SignUpPage";

const suite = useSuite();

describe("e-mail accounts", () => {
  it("signs up, verifies from the mailed link, and signs out", async () => {
    const page = await suite.page();
    const email = uniqueEmail("signup");
    const signUp = new SignUpPage(page);
    await signUp.open();
    await signUp.signUp(email, "first-password-1");
    await page.waitForURL("**/track");

    const profile = new ProfilePage(page);
    await profile.open();
    await expect(profile.badge().textContent()).resolves.toBe("Unverified");

    const link = await suite.api.latestLinkTo(email, "verify-email");
    // Mailed links lead to the web site, which is where this page's UI lives.
    expect(new URL(link).origin).toBe(suite.uiOrigin);
    await page.goto(link);
    await page.getByTestId("check-circle-icon").waitFor();
    await page.getByRole("heading", { name: "Email Verified!" }).waitFor();
    // The token leaves the address bar.
    expect(new URL(page.url()).pathname).toBe("/verify-email");

    await profile.open();
    await page.getByTestId("verification-badge").filter({ hasText: "Verified" }).waitFor();
    expect(await profile.badge().textContent()).toBe("Verified");

    await page.getByRole("button", { name: "Sign Out" }).last().click();
    await page.waitForURL((url) => url.pathname === "/signup" || url.pathname === "/signin");
    // Signing out may load the sign-in page anew after the address changed: read once it has.
    await page.waitForLoadState();
    await vi.waitFor(async () => expect(await page.evaluate(() => localStorage.getItem("access_token"))).toBeNull());
  });

  it("checks the fields before calling the service", async () => {
    const page = await suite.page();
    const signIn = new SignInPage(page);
    await signIn.open();
    await signIn.signIn("someone@host", "x");
    await page.getByText("Please enter a valid email").waitFor();

    const signUp = new SignUpPage(page);
    await signUp.open();
    await signUp.signUp(uniqueEmail(), "1234567", "1234567");
    await page.getByText("Password must be at least 8 characters").waitFor();
  });

  it("shows the service's message for a wrong password", async () => {
    const user = await suite.api.createUser();
    const refused = await suite.api.login(user.email, "not-the-password");
    expect(refused.status).toBeGreaterThanOrEqual(400);

    const page = await suite.page();
    const signIn = new SignInPage(page);
    await signIn.open();
    await signIn.signIn(user.email, "not-the-password");
    // Whatever the service says is shown: under a field when it names one, else in the box.
    const shown = signIn.generalError().or(signIn.fieldErrors()).first();
    await shown.waitFor();
    const text = (await shown.textContent())?.trim() ?? "";
    expect(text.length).toBeGreaterThan(0);
    expect(JSON.stringify(refused.json)).toContain(text);
    expect(new URL(page.url()).pathname).toBe("/signin");
  });

  it("resets a forgotten password from the mailed link", async () => {
    const user = await suite.api.createUser();
    const page = await suite.page();
    const forgot = new ForgotPasswordPage(page);
    await forgot.open();
    await forgot.request(user.email);
    expect(await page.locator("strong", { hasText: user.email }).count()).toBe(1);

    const link = await suite.api.latestLinkTo(user.email, "reset-password");
    const reset = new ResetPasswordPage(page);
    await reset.open(link);
    await reset.reset("brand-new-password-2");
    await page.getByRole("heading", { name: "Password Reset Successful" }).waitFor();
    // It goes on to sign-in by itself.
    await page.waitForURL("**/signin", { timeout: 5_000 });

    expect((await suite.api.login(user.email, user.password)).status).toBeGreaterThanOrEqual(400);
    const signIn = new SignInPage(page);
    await signIn.signIn(user.email, "brand-new-password-2");
    await page.waitForURL("**/track");
  });

  it("shows the service's answer for a used reset link", async () => {
    const page = await suite.page();
    const reset = new ResetPasswordPage(page);
    await reset.open("/reset-password/not-a-real-token");
    await reset.reset("another-password-3");
    await page.locator("[data-slot=error-box]").waitFor();
  });

  it("shows the error state for a bad verification link", async () => {
    const page = await suite.page();
    await page.goto("/verify-email/not-a-real-token");
    await page.getByTestId("error-circle-icon").waitFor();
    await page.getByRole("heading", { name: "Verification Failed" }).waitFor();
  });
});
