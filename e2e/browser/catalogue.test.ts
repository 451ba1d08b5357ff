// Life areas and the activity tree, built by hand in the browser against the real service.
import { mkdirSync } from "node:fs";
import path from "node:path";
import { describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { seriousAxeViolations } from "./harness/axe";
import { openSignedIn, settled } from "./harness/browser";
import { useSuite } from "./harness/fixture";
import { ActivitiesSettingsPage, AreasSettingsPage } from "./pages/CataloguePages";

const suite = useSuite();
const shotsDir = process.env.ORVELLA_SCREENSHOTS;

type User = Awaited<ReturnType<typeof suite.api.createUser>>;

function apiOk(method: string, route: string, user: User, body?: unknown): Promise<any> {
  return suite.api.call(user.access, method, route, body);
}

async function createActivity(user: User, name: string, extra: Record<string, unknown> = {}) {
  return { id: await suite.api.createActivity(user.access, name, extra) };
}

async function activityNamed(user: User, name: string) {
  const list = (await apiOk("GET", "activities/", user)) as { id: number; name: string }[];
  return list.find((a) => a.name === name) as any;
}

/** Waits until the service's data satisfies `check`, since the page saves after it draws. */
async function eventually<T>(read: () => Promise<T>, check: (value: T) => boolean): Promise<T> {
  const deadline = Date.now() + 5_000;
  for (;;) {
    const value = await read();
    if (check(value) || Date.now() > deadline) return value;
    await new Promise((r) => setTimeout(r, 100));
  }
}

async function signedInAt(target: string, options: Parameters<typeof suite.page>[0] = {}) {
  const user = await suite.api.createUser();
  const page = await suite.page({ width: 1280, height: 900, ...options });
  await openSignedIn(page, user, target);
  return { user, page };
}

async function toast(page: Page, text: string) {
  await page.locator("[data-slot=toaster] [role=alert]", { hasText: text }).first().waitFor();
}

describe("life areas", () => {
  it("turns areas on, creates areas and reorders them by dragging", async () => {
    const user = await suite.api.createUser();
    await apiOk("PATCH", "auth/profile/", user, { use_areas: false });
    const page = await suite.page({ width: 1280, height: 900 });
    await openSignedIn(page, { ...user, user: { ...user.user, use_areas: false } }, "/settings/areas");
    const areas = new AreasSettingsPage(page);
    await areas.useAreasSwitch.waitFor();
    expect(await areas.useAreasSwitch.isChecked()).toBe(false);
    expect(await page.getByText("No Life Areas Created Yet").count()).toBe(0);

    await page.getByText("Use life areas").click();
    await page.getByText("No Life Areas Created Yet").waitFor();
    expect(await areas.useAreasSwitch.isChecked()).toBe(true);
    expect((await apiOk("GET", "auth/profile/", user)).user.use_areas).toBe(true);

    await page.getByRole("button", { name: "Add Your First Area" }).click();
    await areas.submitArea("   ");
    await page.getByTestId("area-dialog").getByText("Name is required").waitFor();
    await areas.submitArea("Sleep", "#6366f1");
    await page.getByTestId("area-dialog").waitFor({ state: "detached" });
    await areas.addArea("Work");
    await areas.addArea("Exercise", "#10b981");
    expect(await areas.names()).toEqual(["Sleep", "Work", "Exercise"]);

    await areas.dragArea("Exercise", "Sleep");
    await eventually(
      () => areas.names(),
      (n) => n[0] === "Exercise",
    );
    expect(await areas.names()).toEqual(["Exercise", "Sleep", "Work"]);
    const stored = await eventually(
      async () => ((await apiOk("GET", "areas/", user)) as { name: string }[]).map((a) => a.name),
      (n) => n[0] === "Exercise",
    );
    expect(stored).toEqual(["Exercise", "Sleep", "Work"]);

    // The handle also moves a card from the keyboard.
    await areas.card("Work").getByTestId("area-drag-handle").focus();
    // Each key waits for the drag's announcement of the one before, so the sensor has caught up.
    await areas.dragKey("Space", "Picked up Work, position 3 of 3.");
    await areas.dragKey("ArrowLeft", "Work moved to position 2 of 3, in place of Sleep.");
    await page.keyboard.press("Space");
    await eventually(
      () => areas.names(),
      (n) => n[2] !== "Work",
    );
    expect(await areas.names()).toEqual(["Exercise", "Work", "Sleep"]);

    await page.reload();
    await areas.card("Work").waitFor();
    expect(await areas.names()).toEqual(["Exercise", "Work", "Sleep"]);
  });

  it("edits an area and shows why the service refuses to delete one in use", async () => {
    const { user, page } = await signedInAt("/verify-email");
    const work = await apiOk("POST", "areas/", user, { name: "Work", color: null });
    await createActivity(user, "Coding", { assignments: [{ area_id: work.id, percentage: 100 }] });
    const areas = new AreasSettingsPage(page);
    await areas.open();
    await areas.card("Work").getByRole("button", { name: "Edit Work" }).click();
    await areas.submitArea("Deep work", "#ef4444");
    await toast(page, "Area updated");
    expect((await apiOk("GET", "areas/", user))[0]).toMatchObject({ name: "Deep work", color: "#ef4444" });

    await areas.card("Deep work").getByRole("button", { name: "Delete Deep work" }).click();
    const dialog = page.getByTestId("delete-area-dialog");
    await dialog.getByText('"Deep work"').waitFor();
    await dialog.getByRole("button", { name: "Delete Area" }).click();
    await dialog.getByText("Cannot Delete Area").waitFor();
    await dialog.getByText("This area is in use", { exact: true }).waitFor();
    expect(await dialog.getByTestId("delete-area-message").textContent()).toMatch(/in use/);
    await dialog.getByRole("button", { name: "Close" }).click();
    await dialog.waitFor({ state: "detached" });
    expect(await areas.names()).toEqual(["Deep work"]);
  });
});

describe("activities", () => {
  it("builds a folder with trackable children carrying icons, shares and goals, and drags a row under a sibling", async () => {
    const { user, page } = await signedInAt("/verify-email");
    const sleep = await apiOk("POST", "areas/", user, { name: "Sleep", color: "#6366f1" });
    const work = await apiOk("POST", "areas/", user, { name: "Work", color: "#ef4444" });
    const activities = new ActivitiesSettingsPage(page);
    await activities.open();
    await page.getByText("No Activities Created Yet").waitFor();

    await page.getByRole("button", { name: "Add Your First Activity" }).click();
    await activities.fillName("Work");
    await activities.setTrackable(false);
    await activities.save();
    await toast(page, "Activity created");

    await activities.rowOption("Work", "Add Child");
    await activities.fillName("Coding");
    await activities.pickVectorIcon("Work", "coding", "#10b981");
    await activities.addAreaShares(2);
    await activities.setGoalHours(2);
    await activities.save();

    await activities.rowOption("Work", "Add Child");
    await activities.fillName("Meetings");
    await activities.pickEmoji("pizza", "🍕");
    await activities.addAreaShares(1);
    await activities.save();

    await activities.rowOption("Work", "Add Child");
    await activities.fillName("Email");
    await activities.save();
    await activities.row("Email").waitFor();
    expect(await activities.rows()).toEqual(["Work@0", "Coding@1", "Meetings@1", "Email@1"]);

    const coding = await activityNamed(user, "Coding");
    const meetings = await activityNamed(user, "Meetings");
    const folder = await activityNamed(user, "Work");
    expect(folder.trackable).toBe(false);
    expect(coding).toMatchObject({ parent_id: folder.id, icon: "icon:coding", icon_color: "#10b981", trackable: true });
    expect(coding.assignments).toEqual([
      { area_id: sleep.id, percentage: 50 },
      { area_id: work.id, percentage: 50 },
    ]);
    expect(coding.goal).toMatchObject({ goalType: "minimum", periodType: "daily", targetMinutes: 120 });
    expect(meetings).toMatchObject({ parent_id: folder.id, icon: "🍕", icon_color: null });
    expect(meetings.assignments).toEqual([{ area_id: sleep.id, percentage: 100 }]);
    expect(await activities.row("Coding").getByTestId("goal-summary").textContent()).toMatch(/^Min 2h/);

    // Sideways by one step under the row above: Meetings becomes Coding's last child.
    const drag = await activities.startDrag("Meetings", 44);
    await page.getByTestId("drop-slot").waitFor();
    await drag.drop();
    await eventually(
      () => activities.rows(),
      (r) => r.includes("Meetings@2"),
    );
    expect(await activities.rows()).toEqual(["Work@0", "Coding@1", "Meetings@2", "Email@1"]);
    const moved = await eventually(
      () => activityNamed(user, "Meetings"),
      (m) => m.parent_id === coding.id,
    );
    expect(moved.parent_id).toBe(coding.id);

    // A row with descendants carries them and says how many ride along.
    const carry = await activities.startDrag("Work", 0);
    expect(await page.getByTestId("drag-count").textContent()).toBe("+3");
    await page.keyboard.press("Escape");
    await carry.drop();
    expect(await activities.rows()).toEqual(["Work@0", "Coding@1", "Meetings@2", "Email@1"]);

    await page.reload();
    await activities.row("Meetings").waitFor();
    expect(await activities.rows()).toEqual(["Work@0", "Coding@1", "Meetings@2", "Email@1"]);
  });

  it("deletes an activity with entries in either mode and one without at once", async () => {
    const { user, page } = await signedInAt("/verify-email");
    const make = (name: string) => createActivity(user, name);
    const reading = await make("Reading");
    const gaming = await make("Gaming");
    await make("Napping");
    const hour = 3_600_000;
    const now = Date.now();
    for (const [activity, start] of [
      [reading, now - 5 * hour],
      [gaming, now - 3 * hour],
      [gaming, now - 2 * hour],
    ] as const) {
      await apiOk("POST", "time-tracking/create-entry/", user, {
        activity_id: activity.id,
        start_time: new Date(start).toISOString(),
        end_time: new Date(start + hour / 2).toISOString(),
      });
    }
    const activities = new ActivitiesSettingsPage(page);
    await activities.open();
    await activities.row("Napping").waitFor();

    await activities.rowOption("Napping", "Delete");
    await activities.deleteDialog.getByText('This will permanently delete "Napping". This cannot be undone.').waitFor();
    await activities.deleteDialog.getByRole("button", { name: "Delete", exact: true }).click();
    await toast(page, "Activity deleted");
    await activities.row("Napping").waitFor({ state: "detached" });

    await activities.rowOption("Reading", "Delete");
    await activities.deleteDialog.getByRole("button", { name: "Delete", exact: true }).click();
    await activities.deleteDialog.getByText('Activity "Reading" has 1 time entry.').waitFor();
    await activities.deleteDialog.getByRole("button", { name: "Remove activity only" }).click();
    await toast(page, "Activity removed (history kept)");
    await activities.row("Reading").waitFor({ state: "detached" });

    await activities.rowOption("Gaming", "Delete");
    await activities.deleteDialog.getByRole("button", { name: "Delete", exact: true }).click();
    await activities.deleteDialog.getByText('Activity "Gaming" has 2 time entries.').waitFor();
    await activities.deleteDialog.getByRole("button", { name: "Remove activity & time" }).click();
    await toast(page, "Activity deleted");
    await page.getByText("No Activities Created Yet").waitFor();

    // The entries may lie on both sides of midnight: read every day they touch.
    const days = new Set(
      [now - 5 * hour, now - 2 * hour + hour / 2].map((t) => new Date(t).toISOString().slice(0, 10)),
    );
    const entries = new Map<number, number>();
    for (const date of days)
      for (const e of (await apiOk("GET", `time-tracking/entries/by-date/?date=${date}`, user)) as {
        id: number;
        activity_id: number;
      }[])
        entries.set(e.id, e.activity_id);
    expect([...entries.values()].filter((id) => id === reading.id).length).toBe(1);
    expect([...entries.values()].filter((id) => id === gaming.id).length).toBe(0);
  });

  it("disables every catalogue change while forced offline", async () => {
    const user = await suite.api.createUser();
    await apiOk("POST", "areas/", user, { name: "Sleep", color: null });
    await createActivity(user, "Reading");
    const page = await suite.page();
    // Load the catalogue once online, so the device copy exists, then go offline.
    await openSignedIn(page, user, "/settings/activities");
    const activities = new ActivitiesSettingsPage(page);
    await activities.row("Reading").waitFor();
    await page.goto("/settings/areas");
    await page.getByTestId("area-card").waitFor();
    await page.evaluate(() => localStorage.setItem("qz_dev_force_offline", "true"));

    await activities.open();
    await activities.row("Reading").waitFor();
    expect(await activities.addButton.isDisabled()).toBe(true);
    await page.getByText("Not available offline").first().waitFor();
    expect(await page.getByTestId("activity-drag-handle").count()).toBe(0);
    await activities.row("Reading").getByRole("button", { name: "Activity options" }).click();
    const menu = page.getByRole("menu");
    await menu.getByText("Not available offline").waitFor();
    for (const item of ["Add Child", "Edit", "Delete"]) {
      expect(await menu.getByRole("menuitem", { name: item }).getAttribute("aria-disabled")).toBe("true");
    }
    await page.keyboard.press("Escape");

    const areas = new AreasSettingsPage(page);
    await areas.open();
    await areas.card("Sleep").waitFor();
    expect(await areas.useAreasSwitch.isDisabled()).toBe(true);
    expect(await areas.addButton.isDisabled()).toBe(true);
    expect(await page.getByRole("button", { name: "Edit Sleep" }).isDisabled()).toBe(true);
    expect(await page.getByRole("button", { name: "Delete Sleep" }).isDisabled()).toBe(true);
    expect(await page.getByTestId("area-drag-handle").count()).toBe(0);
  });
});

describe("accessibility", () => {
  it.each(["light", "dark"] as const)("has no serious axe violations in the %s theme", async (theme) => {
    const { user, page } = await signedInAt("/verify-email", { colorScheme: theme });
    const work = await apiOk("POST", "areas/", user, { name: "Work", color: "#ef4444" });
    const folder = await createActivity(user, "Work", {
      trackable: false,
      icon: "icon:briefcase",
      icon_color: "#3b82f6",
    });
    await createActivity(user, "Coding", {
      parent_id: folder.id,
      icon: "🍕",
      assignments: [{ area_id: work.id, percentage: 100 }],
      goal: { goalType: "minimum", periodType: "daily", targetMinutes: 60, customSchedule: null },
    });
    const areas = new AreasSettingsPage(page);
    await areas.open();
    await areas.card("Work").waitFor();
    expect(await seriousAxeViolations(page)).toEqual([]);
    await areas.card("Work").getByRole("button", { name: "Delete Work" }).click();
    expect(await seriousAxeViolations(page, "[data-testid=delete-area-dialog]")).toEqual([]);
    await page.keyboard.press("Escape");
    await areas.addButton.click();
    await areas.submitArea(" ");
    expect(await seriousAxeViolations(page, "[data-testid=area-dialog]")).toEqual([]);
    await page.keyboard.press("Escape");

    const activities = new ActivitiesSettingsPage(page);
    await activities.open();
    await activities.row("Coding").waitFor();
    expect(await seriousAxeViolations(page)).toEqual([]);
  });
});

describe.skipIf(!shotsDir)("catalogue screenshots", () => {
  it.each(["light", "dark"] as const)("%s theme", async (theme) => {
    mkdirSync(shotsDir!, { recursive: true });
    const shot = async (page: Page, name: string) => {
      await settled(page);
      await page.screenshot({ path: path.join(shotsDir!, `${name}-${theme}.png`) });
    };
    const { user, page } = await signedInAt("/verify-email", { colorScheme: theme, height: 860 });
    const sleep = await apiOk("POST", "areas/", user, { name: "Sleep", color: "#6366f1" });
    const work = await apiOk("POST", "areas/", user, { name: "Work", color: "#ef4444" });
    await apiOk("POST", "areas/", user, { name: "Exercise", color: "#10b981" });
    const make = (name: string, parent_id: number | null, extra: Record<string, unknown> = {}) =>
      createActivity(user, name, { parent_id, ...extra });
    const folder = await make("Work", null, { trackable: false, icon: "icon:briefcase", icon_color: "#3b82f6" });
    await make("Coding", folder.id, {
      icon: "icon:coding",
      icon_color: "#10b981",
      assignments: [
        { area_id: work.id, percentage: 70 },
        { area_id: sleep.id, percentage: 30 },
      ],
      goal: { goalType: "minimum", periodType: "daily", targetMinutes: 240, customSchedule: null },
    });
    await make("Meetings", folder.id, { icon: "🍕", assignments: [{ area_id: work.id, percentage: 100 }] });
    await make("Sleep", null, { icon: "🇩🇪", assignments: [{ area_id: sleep.id, percentage: 100 }] });

    const areas = new AreasSettingsPage(page);
    await areas.open();
    await areas.card("Exercise").waitFor();
    await shot(page, "areas");
    await areas.addButton.click();
    await shot(page, "area-dialog");

    const activities = new ActivitiesSettingsPage(page);
    await activities.open();
    await activities.row("Meetings").waitFor();
    await shot(page, "tree");
    await activities.rowOption("Coding", "Edit");
    await activities.form.getByLabel("Activity Name").waitFor();
    await shot(page, "form");
    await activities.form.getByRole("button", { name: "Icon", exact: true }).click();
    await page.getByRole("searchbox", { name: "Search icons and emojis" }).waitFor();
    await shot(page, "picker");
  });
});
