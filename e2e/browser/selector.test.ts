// The activity selector and the activity form in a real browser against the real service: the
// likely section after some tracking, a full save, accessibility in both themes, screenshots.
import { mkdirSync } from "node:fs";
import path from "node:path";
import { describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { openSignedIn, settled } from "./harness/browser";
import { useSuite } from "./harness/fixture";
import { seriousAxeViolations } from "./harness/axe";
import { shotsDir as shotsFolder } from "./harness/shots";
import { ActivityFormDialog } from "./pages/ActivityFormDialog";

const suite = useSuite();
const shotsDir = shotsFolder("catalogue-form", "ORVELLA_SHOTS_DIR");

const HOUR = 3_600_000;
const iso = (ms: number) => new Date(ms).toISOString();

/** A user with a small catalogue: a folder with a child, three trackable activities and two areas. */
async function seed() {
  const user = await suite.api.createUser();
  const call = (method: string, p: string, body?: unknown) => suite.api.call(user.access, method, p, body);
  const activity = async (name: string, extra: Record<string, unknown> = {}) => ({
    id: await suite.api.createActivity(user.access, name, extra),
    name,
  });
  const work = await activity("Work", { trackable: false });
  const website = await activity("Website", { parent_id: work.id, icon: "icon:code", icon_color: "#ef4444" });
  const tennis = await activity("Tennis", { icon: "🎾" });
  const reading = await activity("Reading");
  await activity("Sleep");
  const areas = [
    await call("POST", "areas/", { name: "Career", color: "#3b82f6" }),
    await call("POST", "areas/", { name: "Health", color: "#10b981" }),
  ];
  return { user, call, work, website, tennis, reading, areas };
}

async function openNewActivityForm(page: Page): Promise<ActivityFormDialog> {
  await page.getByTestId("add-activity").click();
  const form = new ActivityFormDialog(page);
  await form.waitOpen();
  return form;
}

describe("activity selector", () => {
  it("puts what was tracked around this time first, then the recent, then the rest by name", async () => {
    const { user, call, tennis, reading } = await seed();
    const now = Date.now();
    // Tennis yesterday around this time of day; Reading today, but hours ago.
    await call("POST", "time-tracking/create-entry/", {
      activity_id: tennis.id,
      start_time: iso(now - 24 * HOUR - 20 * 60_000),
      end_time: iso(now - 24 * HOUR + 20 * 60_000),
    });
    await call("POST", "time-tracking/create-entry/", {
      activity_id: reading.id,
      start_time: iso(now - 3 * HOUR),
      end_time: iso(now - 3 * HOUR + 10 * 60_000),
    });

    const page = await suite.page();
    await openSignedIn(page, user, "/settings/activities");
    const form = await openNewActivityForm(page);
    const selector = await form.openParentSelector();
    expect(await selector.optionNames()).toEqual(["None", "Tennis", "Reading", "Sleep", "Website", "Work"]);
    expect(await selector.likelyLabelVisible()).toBe(true);

    // Keyboard: the search narrows, the arrows move, Enter picks and closes.
    await selector.search("i");
    expect(await selector.optionNames()).toEqual(["None", "Tennis", "Reading", "Website"]);
    await selector.press("ArrowDown");
    await selector.press("ArrowDown");
    await selector.press("Enter");
    await selector.listbox.waitFor({ state: "detached" });
    expect(await form.parentText()).toBe("Reading");
    // Escape closes without changing the choice, and keeps the form open.
    const again = await form.openParentSelector();
    await again.press("ArrowDown");
    await again.press("Escape");
    await again.listbox.waitFor({ state: "detached" });
    expect(await form.parentText()).toBe("Reading");
    await form.root.waitFor();
  });
});

describe("activity selector in a dialog", () => {
  it("scrolls its long list with the wheel and picks with the mouse", async () => {
    const { user } = await seed();
    for (let i = 0; i < 20; i++) await suite.api.createActivity(user.access, `Chore ${String(i).padStart(2, "0")}`);
    const page = await suite.page();
    await openSignedIn(page, user, "/settings/activities");
    const form = await openNewActivityForm(page);
    const selector = await form.openParentSelector();
    const scroller = selector.listbox.locator("..");
    const box = (await scroller.boundingBox())!;
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await page.mouse.wheel(0, 300);
    await page.waitForFunction((el) => el!.scrollTop > 0, await scroller.elementHandle());
    await selector.root.getByRole("option", { name: "Chore 12" }).click();
    expect(await form.parentText()).toBe("Chore 12");
  });
});

describe("activity selector on a narrow screen", () => {
  it("opens as a full-screen panel with its title and a close button, without focusing the search", async () => {
    const { user } = await seed();
    const page = await suite.page({ width: 600, height: 800 });
    await openSignedIn(page, user, "/settings/activities");
    const form = await openNewActivityForm(page);
    const selector = await form.openParentSelector();
    const box = (await selector.root.boundingBox())!;
    expect([box.x, box.y, box.width, box.height]).toEqual([0, 0, 600, 800]);
    expect(await selector.root.getByRole("heading", { name: "Parent activity" }).isVisible()).toBe(true);
    expect(await selector.root.getByRole("combobox").evaluate((el) => el === document.activeElement)).toBe(false);
    expect(await seriousAxeViolations(page, '[data-slot="activity-selector"]')).toEqual([]);
    mkdirSync(shotsDir, { recursive: true });
    await page.screenshot({ path: path.join(shotsDir, "activity-selector-narrow-light.png") });
    await selector.root.getByRole("button", { name: "Close" }).click();
    await selector.listbox.waitFor({ state: "detached" });
    await form.root.waitFor();
  });
});

describe("activity form", () => {
  it("saves a child with area shares and a weekly goal, offering no folder's own descendants as parent", async () => {
    const { user, call, work, website, areas } = await seed();
    const page = await suite.page();
    await openSignedIn(page, user, "/settings/activities");

    const form = await openNewActivityForm(page);
    await form.fillName("Frontend");
    const selector = await form.openParentSelector();
    await selector.search("web");
    await selector.press("ArrowDown");
    await selector.press("Enter");
    await form.addArea();
    await form.addArea();
    expect(await form.shares()).toEqual(["50", "50"]);
    await form.typeShare("Career", 70);
    expect(await form.shares()).toEqual(["70", "30"]);
    await form.enableGoal();
    await form.choosePeriod("Weekly");
    await form.save();
    expect(await form.errors()).toEqual(["Select at least one day with a goal"]);
    await form.root.getByRole("checkbox", { name: "Monday" }).check();
    await form.stepper("Monday").getByRole("button", { name: "Add 1 hour" }).click();
    await form.save();
    await form.root.waitFor({ state: "detached" });

    const saved = (await call("GET", "activities/")).find((a: { name: string }) => a.name === "Frontend");
    expect(saved).toMatchObject({
      parent_id: website.id,
      trackable: true,
      assignments: [
        { area_id: areas[0].id, percentage: 70 },
        { area_id: areas[1].id, percentage: 30 },
      ],
      goal: {
        goalType: "minimum",
        periodType: "weekly",
        targetMinutes: 60,
        customSchedule: { type: "weekly", schedule: { monday: 60 } },
      },
    });

    // Editing the folder: neither it nor anything below it can become its parent.
    const row = page
      .getByTestId("activity-row")
      .filter({ has: page.getByTestId("activity-name").filter({ hasText: /^Work$/ }) });
    await row.getByRole("button", { name: "Activity options" }).click();
    await page.getByRole("menuitem", { name: "Edit" }).click();
    const edit = new ActivityFormDialog(page);
    await edit.waitOpen();
    expect(await edit.root.getByRole("textbox", { name: "Activity Name" }).inputValue()).toBe(work.name);
    const parents = await edit.openParentSelector();
    expect(await parents.optionNames()).toEqual(["None", "Reading", "Sleep", "Tennis"]);
  });

  it.each(["light", "dark"] as const)("passes axe with every section open in the %s theme", async (theme) => {
    const { user } = await seed();
    const page = await suite.page({ colorScheme: theme, width: 1280, height: 900 });
    await openSignedIn(page, user, "/settings/activities");
    const form = await openNewActivityForm(page);
    await form.fillName("Morning run");
    await form.addArea();
    await form.addArea();
    await form.enableGoal();
    await form.choosePeriod("Monthly");
    await form.root.getByRole("button", { name: "Day 31" }).click();
    await form.root.getByRole("button", { name: "Last day of month" }).click();
    await form.stepper("Day 31").getByRole("button", { name: "Add 10 minutes" }).click();
    await settled(page);
    expect(await seriousAxeViolations(page, '[data-testid="activity-form"]')).toEqual([]);

    mkdirSync(shotsDir, { recursive: true });
    await form.root.getByText("Icon", { exact: true }).scrollIntoViewIfNeeded();
    await form.root.screenshot({ path: path.join(shotsDir, `activity-form-${theme}.png`) });
    await form.root.getByText("Monthly Total", { exact: true }).scrollIntoViewIfNeeded();
    await form.root.screenshot({ path: path.join(shotsDir, `activity-form-goal-${theme}.png`) });

    const selector = await form.openParentSelector();
    expect(await seriousAxeViolations(page, '[data-slot="activity-selector"]')).toEqual([]);
    await page.screenshot({ path: path.join(shotsDir, `activity-selector-${theme}.png`) });
    await selector.press("Escape");
  });
});
