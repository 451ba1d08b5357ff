// Guessing through the real screens: once the service slows an account or a mailbox down, the
// screen shows its words for when to try again, and the owner gets in after the wait.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Browser } from "playwright-core";
import { Api, uniqueEmail } from "./harness/api";
import { launchBrowser, newPage } from "./harness/browser";
import { startServer, type RunningServer } from "./harness/server";
import { SignInPage } from "./pages/SignInPage";

// Two free attempts, then a wait far longer than the test, which passes it on the service's
// development clock instead of waiting.
const LIMITS = ["--free-attempts", "2", "--attempt-delay-ms", "600000", "--attempt-delay-max-ms", "600000"];
const WAIT_TEXT = "Too many attempts. Try again in 10 minutes.";

let server: RunningServer;
let browser: Browser;
let api: Api;

beforeAll(async () => {
  server = await startServer(LIMITS);
  api = new Api(server.origin);
  browser = await launchBrowser();
});

afterAll(async () => {
  await browser?.close().catch(() => undefined);
  await server?.stop();
});

async function page() {
  return (await newPage(browser, server.origin)).page;
}

describe("slowed-down attempts", () => {
  it("shows the wait on the sign-in screen and signs the owner in after it", async () => {
    const user = await api.createUser(uniqueEmail("guessed"));
    for (let i = 0; i < 2; i++) expect((await api.login(user.email, `guess-${i}`)).status).toBe(400);

    const signIn = new SignInPage(await page());
    await signIn.open();
    await signIn.signIn(user.email, user.password);
    await signIn.generalError().filter({ hasText: WAIT_TEXT }).waitFor();
    expect(new URL(signIn.page.url()).pathname).toBe("/signin");

    expect((await api.request("POST", "dev/clock/advance/", { milliseconds: 600_000 })).status).toBe(200);
    await signIn.page.getByTestId("login-button").click();
    await signIn.page.waitForURL("**/track");
  });

  it("shows the wait on the forgot-password screen", async () => {
    const email = uniqueEmail("mailbox");
    for (let i = 0; i < 2; i++)
      expect((await api.request("POST", "auth/forgot-password/", { email })).status).toBe(200);

    const forgot = await page();
    await forgot.goto("/forgot-password");
    await forgot.getByTestId("email-input").fill(email);
    await forgot.getByRole("button", { name: "Send Reset Link" }).click();
    await forgot.locator("[data-slot=error-box]").filter({ hasText: WAIT_TEXT }).waitFor();
    expect(await forgot.getByRole("heading", { name: "Check Your Email" }).count()).toBe(0);
  });
});
