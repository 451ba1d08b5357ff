// The keyboard alone, against the real service: creating an activity with an icon, moving a
// boundary of the day, and moving a life area both ways, each counted in Tab presses and heard
// through the page's polite announcements.
import { mkdirSync } from "node:fs";
import path from "node:path";
import { describe, expect, it } from "vitest";
import type { Locator, Page } from "playwright-core";
import { openSignedIn } from "./harness/browser";
import { eventually } from "./harness/eventually";
import { useSuite } from "./harness/fixture";
import { shotsDir as shotsFolder } from "./harness/shots";
import { AreasSettingsPage } from "./pages/CataloguePages";
import { IconPickerPanel } from "./pages/IconPickerPanel";

const suite = useSuite();
const shotsDir = shotsFolder("keyboard");

type User = Awaited<ReturnType<typeof suite.api.createUser>>;
const call = (user: User, method: string, route: string, body?: unknown) =>
  suite.api.call(user.access, method, route, body);

const hasFocus = (target: Locator) => target.evaluate((el) => el === document.activeElement);

/** Presses Tab until `target` has the focus; gives how many presses it took. */
async function tabsTo(page: Page, target: Locator, most = 30): Promise<number> {
  for (let presses = 1; presses <= most; presses++) {
    await page.keyboard.press("Tab");
    if (await hasFocus(target)) return presses;
  }
  throw new Error(`no focus on ${target} after ${most} Tab presses`);
}

/** Waits until the polite announcer has said `text`. */
async function announced(page: Page, text: string | RegExp) {
  await page.locator("[data-slot=announcer]", { hasText: text }).waitFor({ state: "attached" });
}

describe("by keyboard", () => {
  it("creates an activity with an icon, from the board's New activity to saved", async () => {
    const user = await suite.api.createUser();
    await suite.api.createActivity(user.access, "Reading");
    const page = await suite.page({ width: 1100, height: 900 });
    await openSignedIn(page, user, "/track");
    const add = page.getByRole("button", { name: /New activity|Add activity/ }).first();
    await add.waitFor();
    await add.focus();
    await page.keyboard.press("Enter");
    const form = page.getByTestId("activity-form");
    await form.waitFor();
    const tabs: Record<string, number> = {};

    const iconButton = form.getByRole("button", { name: "Icon", exact: true });
    tabs.iconButton = (await hasFocus(iconButton)) ? 0 : await tabsTo(page, iconButton);
    await page.keyboard.press("Enter");
    const picker = new IconPickerPanel(page);
    await picker.search.waitFor();
    // The search takes the keyboard at once.
    await expect.poll(() => hasFocus(picker.search)).toBe(true);
    await page.keyboard.type("cooking");
    const cooking = picker.icon("cooking");
    await cooking.waitFor();
    tabs.toIcon = await tabsTo(page, cooking);
    await page.keyboard.press("Enter");
    expect(await cooking.getAttribute("aria-selected")).toBe("true");
    tabs.toSave = await tabsTo(page, picker.save);
    await page.keyboard.press("Enter");
    // Back in the form, the keyboard is where it left: on the icon button.
    await expect.poll(() => hasFocus(iconButton)).toBe(true);

    const name = form.getByLabel("Activity Name");
    tabs.toName = await tabsTo(page, name);
    await page.keyboard.type("Cooking");
    const save = form.getByRole("button", { name: "Add Activity" });
    tabs.toAdd = await tabsTo(page, save);
    await page.keyboard.press("Enter");
    await form.waitFor({ state: "detached" });

    const stored = (await call(user, "GET", "activities/")) as { name: string; icon: string | null }[];
    expect(stored.find((a) => a.name === "Cooking")?.icon).toBe("icon:cooking");
    // The picker part is a fixed few keys: past the clear button and the tabs to the icon grid; past
    // the emoji grid and the colour row to Save.
    expect({ toIcon: tabs.toIcon, toSave: tabs.toSave }).toEqual({ toIcon: 3, toSave: 3 });
    const total = Object.values(tabs).reduce((a, b) => a + b, 0);
    expect(total, JSON.stringify(tabs)).toBeLessThanOrEqual(12);
  }, 90_000);

  it("moves a shared boundary with the arrow keys and says where it stands", async () => {
    const user = await suite.api.createUser();
    const day = new Date(Date.now() - 86_400_000).toISOString().slice(0, 10);
    const at = (time: string) => `${day}T${time}.000Z`;
    const cooking = await suite.api.createActivity(user.access, "Cooking");
    const reading = await suite.api.createActivity(user.access, "Reading");
    for (const [activity, start, end] of [
      [cooking, "15:00:00", "15:55:00"],
      [reading, "15:55:00", "16:30:00"],
    ] as const) {
      await call(user, "POST", "time-tracking/create-entry/", {
        activity_id: activity,
        start_time: at(start),
        end_time: at(end),
      });
    }
    const page = await suite.page({ width: 1100, height: 900 });
    await openSignedIn(page, user, `/history?date=${day}`);
    const slider = page.getByRole("slider", { name: "Move the boundary between Cooking and Reading" });
    await slider.waitFor();
    const expected = (time: string) =>
      `Boundary between Cooking and Reading, ${new Date(at(time)).toLocaleTimeString("en-US", { hour: "numeric", minute: "2-digit" })}`;
    expect(await slider.getAttribute("aria-valuetext")).toBe(expected("15:55:00"));

    // From the strip's first control, the day's first boundary is a couple of stops away.
    await page.getByRole("button", { name: "Fullscreen" }).focus();
    const presses = await tabsTo(page, slider);
    expect(presses).toBeLessThanOrEqual(4);

    await page.keyboard.press("ArrowDown");
    await announced(page, expected("15:54:00"));
    await page.keyboard.press("PageUp");
    await announced(page, expected("16:04:00"));
    expect(await hasFocus(slider)).toBe(true);
    // The first step's answer may land after the second step is shown; the handle ends where the
    // second put it.
    await eventually(() => slider.getAttribute("aria-valuetext"), expected("16:04:00"));
    await eventually(
      async () =>
        ((await call(user, "GET", `time-tracking/entries/by-date/?date=${day}`)) as { start_time: string }[])
          .map((e) => e.start_time.slice(11, 19))
          .sort(),
      ["15:00:00", "16:04:00"],
    );
    mkdirSync(shotsDir, { recursive: true });
    await page.screenshot({ path: path.join(shotsDir, "timeline-focused-slider.png") });

    // A tap on the handle, now inside the entry, is the handle's; a tap on the entry opens its menu.
    const tap = (target: Locator) =>
      target.evaluate((el) => {
        for (const type of ["pointerdown", "pointerup"])
          el.dispatchEvent(new PointerEvent(type, { pointerType: "touch", bubbles: true }));
      });
    await tap(slider);
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => r(undefined))));
    expect(await page.getByRole("menuitem", { name: "Replace Activity" }).count()).toBe(0);
    await tap(page.locator('[data-slot="timeline-entry"][data-activity-name="Cooking"]').getByText("Cooking"));
    await page.getByRole("menuitem", { name: "Replace Activity" }).waitFor();
  }, 90_000);

  it("moves a life area up and down, said by name", async () => {
    const user = await suite.api.createUser();
    await call(user, "PATCH", "auth/profile/", { use_areas: true });
    for (const name of ["Sleep", "Work", "Exercise"]) await call(user, "POST", "areas/", { name, color: null });
    // Three cards side by side: moving up found no card above and did nothing, though an area's
    // place is its place in the list.
    const page = await suite.page({ width: 1280, height: 900 });
    await openSignedIn(page, { ...user, user: { ...user.user, use_areas: true } }, "/settings/areas");
    const areas = new AreasSettingsPage(page);
    const handle = areas.card("Work").getByTestId("area-drag-handle");
    await handle.waitFor();
    await page.getByRole("button", { name: "Add New Area" }).focus();
    // Sleep's handle, edit and delete, then Work's handle.
    expect(await tabsTo(page, handle)).toBe(4);

    const stored = async () => ((await call(user, "GET", "areas/")) as { name: string }[]).map((a) => a.name);
    const press = (key: string, said: string) => areas.dragKey(key, said);
    await press("Space", "Picked up Work, position 2 of 3.");
    await press("ArrowUp", "Work moved to position 1 of 3, in place of Sleep.");
    await press("Space", "Work dropped at position 1 of 3.");
    await eventually(stored, ["Work", "Sleep", "Exercise"]);

    await handle.focus();
    await press("Space", "Picked up Work, position 1 of 3.");
    await press("ArrowDown", "Work moved to position 2 of 3, in place of Sleep.");
    await press("ArrowDown", "Work moved to position 3 of 3, in place of Exercise.");
    await press("Space", "Work dropped at position 3 of 3.");
    await eventually(stored, ["Sleep", "Exercise", "Work"]);
    expect(await areas.names()).toEqual(["Sleep", "Exercise", "Work"]);
  }, 90_000);
});
