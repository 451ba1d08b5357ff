// Every route a person can reach, signed out and signed in, in both themes: no accessibility
// violation of impact "serious" or "critical". New screens join the lists below as they land.
import { describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { seriousAxeViolations } from "./harness/axe";
import { openSignedIn, settled } from "./harness/browser";
import { useSuite } from "./harness/fixture";

const suite = useSuite();

const SIGNED_OUT = [
  "/signin",
  "/signup",
  "/forgot-password",
  "/reset-password/sample-token",
  "/verify-email/not-a-token",
];

const SIGNED_IN = [
  "/track",
  "/history",
  "/statistics",
  "/daily",
  "/weekly",
  "/monthly",
  "/profile",
  "/settings/activities",
  "/settings/areas",
  "/settings/pomodoro",
  "/settings/general",
  "/settings/data",
  "/settings/notifications",
  "/settings/help",
  "/settings/downloads",
];

/** Waits until the route's chunk has loaded and its first requests have settled. */
async function settle(page: Page): Promise<void> {
  await page.waitForLoadState("networkidle");
  await page.locator('[role="status"][aria-label="Loading"]').waitFor({ state: "detached" });
  await settled(page);
}

async function sweep(page: Page, routes: string[]): Promise<string[]> {
  const found: string[] = [];
  for (const route of routes) {
    await page.goto(route);
    await settle(page);
    for (const v of await seriousAxeViolations(page)) {
      found.push(`${route}: ${v.impact} ${v.id} (${v.help}) at ${v.targets.slice(0, 3).join(", ")}`);
    }
  }
  return found;
}

describe.each(["light", "dark"] as const)("accessibility sweep, %s theme", (theme) => {
  it("signed out", { timeout: 180_000 }, async () => {
    const page = await suite.page({ colorScheme: theme, width: 1280, height: 860 });
    const found = await sweep(page, SIGNED_OUT);
    expect(found, found.join("\n")).toEqual([]);
  });

  it("signed in, with a running activity", { timeout: 300_000 }, async () => {
    const user = await suite.api.createUser();
    const work = await suite.api.createActivity(user.access, "Work", { icon: "💻" });
    await suite.api.createActivity(user.access, "Reading", { icon: "icon:book", icon_color: "#10b981" });
    await suite.api.call(user.access, "POST", "time-tracking/start/", { activity_id: work });
    const page = await suite.page({ colorScheme: theme, width: 1280, height: 860 });
    await openSignedIn(page, user, "/track");
    const found = await sweep(page, SIGNED_IN);
    expect(found, found.join("\n")).toEqual([]);
  });
});
