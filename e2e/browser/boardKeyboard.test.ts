// The tracking board by keyboard against the real service: the way from page load to a start, the
// arrows in the order the tiles show, the tile menu on Shift+F10, and where focus lands after
// creating an activity and after signing in.
import path from "node:path";
import { describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { eventually } from "./harness/eventually";
import { openSignedIn } from "./harness/browser";
import { useSuite } from "./harness/fixture";
import { shotsDir as shotsFolder } from "./harness/shots";
import { ActivityFormDialog } from "./pages/ActivityFormDialog";
import { PomodoroTimer } from "./pages/PomodoroTimer";
import { SignInPage } from "./pages/SignInPage";
import { TrackPage } from "./pages/TrackPage";

const suite = useSuite();
const shotsDir = shotsFolder("board-keyboard");

type User = Awaited<ReturnType<typeof suite.api.createUser>>;

/** What has the focus, as a screen reader would name it. */
function focused(page: Page): Promise<string> {
  return page.evaluate(() => {
    const el = document.activeElement as HTMLElement | null;
    if (!el || el === document.body) return "(body)";
    return el.getAttribute("aria-label") ?? el.textContent?.trim() ?? el.tagName;
  });
}

async function runningActivity(user: User): Promise<number | null> {
  const entry = await suite.api.call(user.access, "GET", "time-tracking/current/");
  return entry && entry.is_active ? (entry.activity_id as number) : null;
}

/** A user whose board shows Cooking, Reading, Walking, Sport in a row: not the catalogue's order. */
async function boardUser(): Promise<{ user: User; ids: Record<string, number> }> {
  const user = await suite.api.createUser();
  const ids: Record<string, number> = {};
  for (const name of ["Reading", "Sport", "Cooking", "Walking"])
    ids[name] = await suite.api.createActivity(user.access, name);
  const order = ["Cooking", "Reading", "Walking", "Sport"];
  await suite.api.call(user.access, "POST", "tile-positions/save/", {
    positions: order.map((name, col) => ({ activityId: ids[name], col, row: 0 })),
  });
  return { user, ids };
}

async function openBoard(page: Page, user: User): Promise<TrackPage> {
  await openSignedIn(page, user, "/track");
  const track = new TrackPage(page);
  await track.waitForBoard();
  return track;
}

describe("the board by keyboard", () => {
  it("keeps the stored layout when it opens on a device that holds no copy of it", async () => {
    const { user } = await boardUser();
    const stored = await suite.api.call(user.access, "GET", "tile-positions/");
    const page = await suite.page();
    const track = await openBoard(page, user);
    await track.tile("Sport").waitFor();
    await page.waitForLoadState("networkidle");
    expect(await suite.api.call(user.access, "GET", "tile-positions/")).toEqual(stored);
    expect(await track.tile("Cooking").getAttribute("data-cell-index")).toBe("0");
  });

  it("starts the first activity from page load: the skip link, then the board in a few presses", async () => {
    const { user, ids } = await boardUser();
    const page = await suite.page({ width: 1280, height: 860 });
    await openBoard(page, user);
    await page.reload();
    await new TrackPage(page).waitForBoard();

    await page.keyboard.press("Tab");
    expect(await focused(page)).toBe("Skip to content");
    await page.keyboard.press("Enter");
    expect(await focused(page)).toMatch(/^Track Activities/);

    // The header's choices and the fullscreen button come first; the board is one stop after them.
    const passed: string[] = [];
    for (let i = 0; i < 8 && !(await focused(page)).startsWith("Cooking"); i++) {
      await page.keyboard.press("Tab");
      passed.push(await focused(page));
    }

    expect(passed.at(-1)).toBe("Cooking");
    expect(passed.length).toBeLessThanOrEqual(4);

    await page.keyboard.press("Enter");
    await eventually(() => runningActivity(user), ids.Cooking);
    await page.locator('[data-slot="announcer"]', { hasText: "Started Cooking" }).waitFor({ state: "attached" });
    await expect.poll(() => focused(page)).toMatch(/^Cooking, running/);

    // One more Tab leaves the board: no tile and no menu button is a stop of its own.
    await page.keyboard.press("Tab");
    expect(await page.evaluate(() => document.activeElement?.closest('[data-slot="tiles-board"]') === null)).toBe(true);
  });

  it("moves with the arrows in the order on screen and opens an empty cell's form with Enter", async () => {
    const { user } = await boardUser();
    const page = await suite.page({ width: 1280, height: 860 });
    const track = await openBoard(page, user);
    await track.tile("Cooking").focus();

    const walk: string[] = [];
    for (const key of ["ArrowRight", "ArrowRight", "ArrowRight", "ArrowRight", "Home", "End", "ArrowLeft"]) {
      await page.keyboard.press(key);
      walk.push(await focused(page));
    }
    expect(walk).toEqual(["Reading", "Walking", "Sport", "New activity", "Cooking", "New activity", "Sport"]);
    // The focused tile shows its ring and its menu button.
    const sportOptions = page.getByRole("button", { name: "Options for Sport" });
    await expect.poll(() => sportOptions.evaluate((b) => getComputedStyle(b).opacity)).toBe("1");
    await page.screenshot({ path: path.join(shotsDir, "board-focus-ring.png") });

    // Down from Reading lands on the empty cell below it, which adds there on Enter.
    await track.tile("Reading").focus();
    await page.keyboard.press("ArrowDown");
    expect(await focused(page)).toBe("Add an activity here");
    const cell = await page.evaluate(() => document.activeElement?.getAttribute("data-cell-index"));
    await page.keyboard.press("Enter");
    const form = new ActivityFormDialog(page);
    await form.waitOpen();
    await form.fillName("Piano");
    await form.save();

    // The new tile takes the cell and the focus.
    await expect.poll(() => focused(page), { timeout: 10_000 }).toBe("Piano");
    expect(await track.tile("Piano").getAttribute("data-cell-index")).toBe(cell);
  });

  it.each(["Shift+F10", "ContextMenu"])("opens the tile menu with %s and gives focus back on Escape", async (key) => {
    const { user } = await boardUser();
    const page = await suite.page();
    const track = await openBoard(page, user);
    await track.tile("Walking").focus();
    const button = page.getByRole("button", { name: "Options for Walking" });
    expect(await button.getAttribute("aria-expanded")).toBe("false");
    expect(await button.getAttribute("aria-haspopup")).toBe("menu");

    await page.keyboard.press(key);
    const menu = page.getByRole("menu");
    await menu.waitFor();
    expect(await button.getAttribute("aria-expanded")).toBe("true");
    await expect.poll(() => focused(page)).toBe("Edit");
    await page.keyboard.press("Escape");
    await menu.waitFor({ state: "detached" });
    await expect.poll(() => focused(page)).toBe("Walking");
  });

  it("names tiles by activity, state, time and goal, and each menu button by its activity", async () => {
    const user = await suite.api.createUser();
    const reading = await suite.api.createActivity(user.access, "Reading", {
      goal: { goalType: "maximum", periodType: "daily", targetMinutes: 120, customSchedule: null },
    });
    await suite.api.createActivity(user.access, "Cooking");
    await suite.api.call(user.access, "POST", "time-tracking/start/", { activity_id: reading });
    const page = await suite.page();
    await openBoard(page, user);
    const board = page.getByRole("group", { name: "Activity tiles" });
    await board
      .getByRole("button", { name: /^Reading, running, (less than a minute|\d+ minutes?), maximum 2 hours$/ })
      .waitFor();
    expect(await board.getByRole("button", { name: "Cooking", exact: true }).count()).toBe(1);
    expect(await board.getByRole("button", { name: /^Options for / }).allTextContents()).toHaveLength(2);
  });
});

describe("focus after signing in", () => {
  it("reaches Show password by Tab and lands on the page heading", async () => {
    const user = await suite.api.createUser();
    const page = await suite.page();
    const signIn = new SignInPage(page);
    await signIn.open();
    await page.getByTestId("email-input").fill(user.email);
    await page.getByTestId("password-input").fill(user.password);
    await page.keyboard.press("Tab");
    expect(await focused(page)).toBe("Show password");
    await page.keyboard.press("Enter");
    expect(await page.getByTestId("password-input").getAttribute("type")).toBe("text");

    await page.getByTestId("password-input").press("Enter");
    await page.waitForURL("**/track");
    await expect.poll(() => focused(page), { timeout: 10_000 }).toMatch(/^Track Activities/);
  });
});

describe("focus after stopping a pomodoro", () => {
  it("lands on the sidebar's pomodoro button, whichever stop the user pressed", async () => {
    const user = await suite.api.createUser();
    await suite.api.createActivity(user.access, "Reading");
    const profile = await suite.api.call(user.access, "PATCH", "auth/profile/", { pomodoro_enabled: true });
    user.user = profile.user;
    const page = await suite.page();
    await openBoard(page, user);
    const timer = new PomodoroTimer(page);

    await timer.openFromSidebar();
    await timer.start();
    await timer.press("Stop");
    await timer.press("Stop session");
    await timer.waitHidden();
    expect(await focused(page)).toBe("Pomodoro");

    // From the tracking page's mini bar, after minimising the timer.
    await timer.openFromSidebar();
    await timer.start();
    await timer.press("Minimize");
    await page.getByRole("button", { name: "Stop Pomodoro" }).click();
    await page.getByRole("button", { name: "Stop", exact: true }).click();
    await page.getByRole("button", { name: "Stop Pomodoro" }).waitFor({ state: "detached" });
    expect(await focused(page)).toBe("Pomodoro");
  });
});
