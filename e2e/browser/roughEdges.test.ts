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
