// The tracking page's fullscreen mode against the real service: every dialog, menu and drag card
// opened from its panes is drawn on top (hit-tested) and does its work.
import { mkdirSync } from "node:fs";
import path from "node:path";
import { describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { seriousAxeViolations } from "./harness/axe";
import { openSignedIn } from "./harness/browser";
import { useSuite } from "./harness/fixture";
import { ActivityFormDialog } from "./pages/ActivityFormDialog";
import { isOnTop } from "./pages/Layering";
import { TimelinePage } from "./pages/TimelinePage";
import { TrackPage } from "./pages/TrackPage";
import { eventually } from "./harness/eventually";

const suite = useSuite();
const shotsDir = path.resolve("build/shots");

type User = Awaited<ReturnType<typeof suite.api.createUser>>;

async function spans(user: User, date: string): Promise<string[][]> {
  const list = await suite.api.call(user.access, "GET", `time-tracking/entries/by-date/?date=${date}`);
  return (list as { activity_name: string; start_time: string; end_time: string }[])
    .map((e) => [e.activity_name, e.start_time.slice(11, 19), e.end_time.slice(11, 19)])
    .sort((a, b) => a[1].localeCompare(b[1]));
}

/** Lets the page draw the latest pointer move (drags render once per frame). */
function nextFrames(page: Page): Promise<void> {
  return page.evaluate(() => new Promise<void>((r) => requestAnimationFrame(() => requestAnimationFrame(() => r()))));
}

describe("fullscreen", () => {
  it.each(["light", "dark"] as const)(
    "opens the timeline's and the board's dialogs and menus on top and works them (%s)",
    async (theme) => {
      const user = await suite.api.createUser();
      await suite.api.createActivity(user.access, "Work");
      await suite.api.createActivity(user.access, "Read");
      const page = await suite.page({ colorScheme: theme });
      await page.addInitScript((t) => localStorage.setItem("theme", t), theme);
      await openSignedIn(page, user, "/track?fullscreen=history");
      const track = new TrackPage(page);
      const layer = track.fullscreenLayer();
      await page.locator('[data-slot="fullscreen-layer"][data-pane="history"]').waitFor();
      const timeline = new TimelinePage(page);
      await timeline.strip.waitFor();

      // A past day, so the times typed lie in the past whatever the hour.
      const today = await timeline.strip.getAttribute("data-date");
      await layer.getByRole("button", { name: "Previous day" }).click();
      await page.locator(`[data-slot="day-timeline"]:not([data-date="${today}"])`).waitFor();
      const day = (await timeline.strip.getAttribute("data-date"))!;
      await page.getByText("No time tracked").waitFor();

      // "Add Entry" on the empty day.
      const add = await timeline.openAdd();
      expect(await isOnTop(add)).toBe(true);
      expect(await seriousAxeViolations(page)).toEqual([]);
      mkdirSync(shotsDir, { recursive: true });
      await page.screenshot({ path: path.join(shotsDir, `fullscreen-add-entry-${theme}.png`) });
      await add.getByRole("combobox").click();
      await timeline.pick("Work");
      await add.getByLabel("Start Time").fill("09:00:00");
      await add.getByLabel("End Time").fill("10:00:00");
      await add.getByRole("button", { name: "Add Entry" }).click();
      await add.waitFor({ state: "detached" });
      await timeline.entry("Work").waitFor();
      expect(await spans(user, day)).toEqual([["Work", "09:00:00", "10:00:00"]]);

      // The entry's menu and the activity panel it opens.
      await layer.getByRole("button", { name: "Actions for Work" }).click();
      const menu = page.getByRole("menu");
      expect(await isOnTop(menu)).toBe(true);
      await menu.getByRole("menuitem", { name: "Replace Activity" }).click();
      const panel = page.locator('[data-slot="activity-selector"]');
      await panel.waitFor();
      expect(await isOnTop(panel)).toBe(true);
      await timeline.pick("Read");
      await eventually(() => spans(user, day), [["Read", "09:00:00", "10:00:00"]]);
      await timeline.entry("Read").waitFor();

      // The magnifier follows a held drag beside the strip, and the drop saves what it showed.
      const handle = (await layer.getByRole("slider", { name: "Move the end of Read" }).boundingBox())!;
      const x = handle.x + handle.width / 2;
      const y = handle.y + handle.height / 2;
      await page.mouse.move(x, y);
      await page.mouse.down();
      await page.mouse.move(x, y - 30, { steps: 6 });
      await nextFrames(page);
      const magnifier = page.locator('[data-slot="drag-magnifier"]');
      expect(await isOnTop(magnifier)).toBe(true);
      const shownEnd = await magnifier.locator('[data-slot="magnifier-boundary"]').textContent();
      await page.mouse.up();
      const savedEnd = async () => {
        const [read] = await spans(user, day);
        return new Date(`${day}T${read[2]}Z`).toLocaleTimeString("en-US", { timeZone: "UTC" });
      };
      await eventually(savedEnd, shownEnd);
      expect(shownEnd).not.toBe("10:00:00 AM");

      // The delete dialog from the entry's menu.
      await layer.getByRole("button", { name: "Actions for Read" }).click();
      await page.getByRole("menuitem", { name: "Delete Entry" }).click();
      const remove = page.getByTestId("delete-entry-dialog");
      await remove.waitFor();
      expect(await isOnTop(remove)).toBe(true);
      await remove.getByRole("button", { name: "Delete Entry" }).click();
      await remove.waitFor({ state: "detached" });
      await page.getByText("No time tracked").waitFor();
      expect(await spans(user, day)).toEqual([]);

      // On the board: the "New activity" tile's form…
      await layer.getByRole("button", { name: "Tracking" }).click();
      await page.locator('[data-slot="fullscreen-layer"][data-pane="tracking"]').waitFor();
      await layer.locator('[data-slot="add-tile"]').click();
      const form = new ActivityFormDialog(page);
      await form.waitOpen();
      expect(await isOnTop(form.root)).toBe(true);
      await form.fillName("Sport");
      await form.save();
      await form.root.waitFor({ state: "detached" });
      await layer.locator('[data-slot="activity-tile"][title="Sport"]').waitFor();

      // …and a tile's menu, whose "Edit" opens the same form.
      const workCell = layer.locator('[data-slot="activity-tile-cell"]:has([data-slot="activity-tile"][title="Work"])');
      await workCell.getByRole("button", { name: "Options for Work" }).click();
      const options = page.locator('[data-slot="activity-options-menu"]');
      expect(await isOnTop(options)).toBe(true);
      await options.getByRole("menuitem", { name: "Edit" }).click();
      await form.waitOpen();
      expect(await isOnTop(form.root)).toBe(true);
      await form.fillName("Deep work");
      await form.save();
      await form.root.waitFor({ state: "detached" });
      await layer.locator('[data-slot="activity-tile"][title="Deep work"]').waitFor();
      expect(await track.rootFullscreen()).toBe("true");
    },
  );
});
