// A stored sign-in whose access token the service no longer takes, though it has not expired: the
// profile and catalogue reads that start together all fail with 401, and the page goes through the
// client's one refresh (or its one sign-out) without showing an error.
import { describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { openSignedIn } from "./harness/browser";
import { useSuite } from "./harness/fixture";
import { TrackPage } from "./pages/TrackPage";

const suite = useSuite();

// The same claims with a broken signature: the page reads it as unexpired, the service refuses it.
const refused = (token: string) => token.slice(0, -4) + (token.endsWith("AAAA") ? "BBBB" : "AAAA");

function countRefreshes(page: Page): () => number {
  let n = 0;
  page.on("request", (request) => {
    if (request.url().endsWith("/api/token/refresh/")) n++;
  });
  return () => n;
}

describe("a stored sign-in the service refuses", () => {
  it("is refreshed once and opens the board, with no error shown", async () => {
    const user = await suite.api.createUser();
    await suite.api.createActivity(user.access, "Reading");
    const page = await suite.page();
    const refreshes = countRefreshes(page);
    await openSignedIn(page, { ...user, access: refused(user.access) }, "/track");
    const track = new TrackPage(page);
    await track.tile("Reading").waitFor();
    expect(refreshes()).toBe(1);
    expect(page.url()).toMatch(/\/track$/);
    expect(await page.getByRole("alert").count()).toBe(0);
  });

  it("with a refused refresh token too, signs out to the sign-in page, with no error shown", async () => {
    const user = await suite.api.createUser();
    const page = await suite.page();
    const refreshes = countRefreshes(page);
    await openSignedIn(page, { ...user, access: refused(user.access), refresh: refused(user.refresh) }, "/track");
    await page.waitForURL("**/signin");
    await page.getByRole("button", { name: "Sign In" }).first().waitFor();
    expect(refreshes()).toBe(1);
    expect(await page.evaluate(() => localStorage.getItem("access_token"))).toBeNull();
    expect(await page.getByRole("alert").count()).toBe(0);
  });
});
