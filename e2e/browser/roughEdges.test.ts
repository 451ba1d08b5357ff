// What a new user meets on a first walk through the window: the skip link, names cut with an
// ellipsis, view tabs that stay whole at 800 px.
import { describe, expect, it } from "vitest";
import { openSignedIn, settled } from "./harness/browser";
import { useSuite } from "./harness/fixture";

const suite = useSuite();

describe("skip link", () => {
  it.each(["/track", "/statistics", "/profile"])(
    "on %s is the first Tab stop, shows when focused and moves focus into the content",
    { timeout: 60_000 },
    async (route) => {
      const user = await suite.api.createUser();
      const page = await suite.page({ width: 1280, height: 800 });
      await openSignedIn(page, user, route);
      await page.locator("main").first().waitFor();
      await settled(page);
      const link = page.getByRole("link", { name: "Skip to content" });
      await page.locator("body").focus();
      await page.keyboard.press("Tab");
      await expect.poll(() => link.evaluate((el) => el === document.activeElement)).toBe(true);
      const box = await link.boundingBox();
      expect(box && box.y >= 0 && box.height > 0).toBe(true);
      await page.keyboard.press("Enter");
      await expect.poll(() => page.evaluate(() => document.activeElement?.closest("main") !== null)).toBe(true);
      // Once used, the link hides again above the window.
      const after = await link.boundingBox();
      expect(after === null || after.y + after.height <= 0).toBe(true);
    },
  );
});

describe("tiles and view tabs at 800 px", () => {
  it(
    "cuts a long name with an ellipsis, keeps the goal badge clear of the options button and the tabs whole",
    {
      timeout: 60_000,
    },
    async () => {
      const user = await suite.api.createUser();
      const walk = await suite.api.createActivity(user.access, "Walk with kids", {
        icon: "🚶",
        goal: { goalType: "minimum", periodType: "daily", targetMinutes: 90, customSchedule: null },
      });
      await suite.api.createActivity(user.access, "Reading", { icon: "icon:book", icon_color: "#10b981" });
      await suite.api.call(user.access, "POST", "time-tracking/start/", { activity_id: walk });
      const page = await suite.page({ width: 800, height: 700 });
      await openSignedIn(page, user, "/track");
      await page.locator("[data-slot=tile-name]", { hasText: "Walk with kids" }).waitFor();
      await settled(page);

      // A name that does not fit is marked as cut, never clipped silently.
      const names = await page.evaluate(() =>
        [...document.querySelectorAll<HTMLElement>("[data-slot=tile-name]")].map((el) => {
          const style = getComputedStyle(el);
          const clipped = el.scrollWidth > el.clientWidth || el.scrollHeight > el.clientHeight + 1;
          return {
            name: el.textContent,
            clipped,
            ellipsis: style.textOverflow === "ellipsis",
            oneLine: style.whiteSpace === "nowrap",
          };
        }),
      );
      const walkName = names.find((n) => n.name === "Walk with kids")!;
      expect(walkName.clipped).toBe(true);
      for (const n of names.filter((n) => n.clipped))
        expect(n, String(n.name)).toMatchObject({ ellipsis: true, oneLine: true });

      // The "⋮" button, shown when the tile is hovered, does not sit on the goal badge.
      const tile = page.locator("[data-slot=tile-name]", { hasText: "Walk with kids" });
      await tile.hover();
      const overlap = await page.evaluate(() => {
        const badge = document.querySelector("[data-slot=tile-goal] > span")!.getBoundingClientRect();
        const button = document.querySelector("[data-slot=activity-options]")!.getBoundingClientRect();
        return !(
          badge.right <= button.left ||
          button.right <= badge.left ||
          badge.bottom <= button.top ||
          button.bottom <= badge.top
        );
      });
      expect(overlap).toBe(false);

      // Every tab's label is on one line.
      const tabs = await page.evaluate(() =>
        [...document.querySelectorAll<HTMLElement>("[role=tab]")].map((el) => {
          const range = document.createRange();
          range.selectNodeContents(el);
          const lines = new Set([...range.getClientRects()].map((r) => Math.round(r.top)));
          return { label: el.textContent, lines: lines.size };
        }),
      );
      expect(tabs.map((t) => t.label)).toEqual(expect.arrayContaining(["By Area", "A-Z"]));
      for (const t of tabs) expect(t, String(t.label)).toMatchObject({ lines: 1 });
    },
  );
});

describe("goal views", () => {
  it.each([
    ["Daily View", "/daily"],
    ["Weekly View", "/weekly"],
    ["Monthly View", "/monthly"],
  ])("%s is reached from the statistics page", { timeout: 60_000 }, async (label, path) => {
    const user = await suite.api.createUser();
    const page = await suite.page({ width: 1280, height: 800 });
    await openSignedIn(page, user, "/statistics");
    await page.getByRole("navigation", { name: "Goal views" }).getByRole("link", { name: label }).click();
    await page.waitForURL((url) => url.pathname === path);
    await page.getByRole("heading", { level: 1, name: label }).waitFor();
  });
});

describe("verification made elsewhere", () => {
  it("shows on the open profile once the window is back in focus", { timeout: 60_000 }, async () => {
    const user = await suite.api.createUser();
    const page = await suite.page({ width: 1280, height: 800 });
    await openSignedIn(page, user, "/profile");
    const badge = page.getByTestId("verification-badge");
    await expect.poll(() => badge.textContent()).toBe("Unverified");
    await settled(page);

    // The mail's link, opened in another browser: the service knows, this window not yet.
    const link = await suite.api.latestLinkTo(user.email, "verify-email");
    const token = decodeURIComponent(new URL(link).pathname.split("/verify-email/")[1]);
    const answer = await suite.api.request("POST", "auth/verify-email/", { token });
    expect(answer.status).toBe(200);

    await page.evaluate(() => window.dispatchEvent(new Event("focus")));
    await expect.poll(() => badge.textContent()).toBe("Verified");
  });
});

describe("durations", () => {
  it("read as a clock on a running tile and as a total in the tree and A-Z lists", { timeout: 60_000 }, async () => {
    const user = await suite.api.createUser();
    const walk = await suite.api.createActivity(user.access, "Walk", { icon: "🚶" });
    await suite.api.call(user.access, "POST", "time-tracking/start/", { activity_id: walk });
    const page = await suite.page({ width: 1280, height: 800 });
    await openSignedIn(page, user, "/track");
    const clock = page.locator("[data-slot=tile-time]");
    await clock.waitFor();
    expect(await clock.textContent()).toMatch(/^\d+:\d\d:\d\d$/);
    for (const view of ["Tree", "A-Z"]) {
      await page.getByRole("tab", { name: view }).click();
      const total = page.locator("[data-slot=row-time]").first();
      await total.waitFor();
      expect(await total.textContent(), view).toMatch(/^(\d+h )?(\d+m )?\d+s$/);
    }
  });
});
