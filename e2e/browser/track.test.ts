// The tracking page against the real service: taps online and offline, dragging tiles, the week
// period and fullscreen, each checked through the service's API.
import { mkdirSync } from "node:fs";
import path from "node:path";
import { describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { seriousAxeViolations } from "./harness/axe";
import { openSignedIn, settled } from "./harness/browser";
import { useSuite } from "./harness/fixture";
import { shotsDir as shotsFolder } from "./harness/shots";
import { TrackPage } from "./pages/TrackPage";

const suite = useSuite();
const DAY = 86_400_000;
const shotsDir = shotsFolder("board");

type User = Awaited<ReturnType<typeof suite.api.createUser>>;

function call(user: User, method: string, apiPath: string, body?: unknown) {
  return suite.api.call(user.access, method, apiPath, body);
}

function createActivity(user: User, name: string, extra: Record<string, unknown> = {}): Promise<number> {
  return suite.api.createActivity(user.access, name, extra);
}

async function currentActivityId(user: User): Promise<number | null> {
  const entry = await call(user, "GET", "time-tracking/current/");
  return entry && entry.is_active ? (entry.activity_id as number) : null;
}

/** Polls the service until the running activity is `expected`. */
async function expectRunning(user: User, expected: number | null) {
  const deadline = Date.now() + 10_000;
  let last: number | null = null;
  while (Date.now() < deadline) {
    last = await currentActivityId(user);
    if (last === expected) return;
    await new Promise((r) => setTimeout(r, 200));
  }
  expect(last).toBe(expected);
}

/**
 * A finished span of up to `minutes` that lies inside today (UTC, the account's zone), so the day
 * period counts all of it whatever the time of day. The service decides what "today" is: in the
 * last two minutes of a day this waits for the next one, and just after midnight for a minute of it.
 */
async function spanEarlierToday(minutes: number): Promise<{ start: number; end: number }> {
  let dayStart = new Date().setUTCHours(0, 0, 0, 0);
  if (dayStart + DAY - Date.now() < 120_000) dayStart += DAY;
  if (Date.now() - dayStart < 60_000) await new Promise((r) => setTimeout(r, dayStart + 61_000 - Date.now()));
  const end = Date.now() - 10_000;
  const start = Math.max(dayStart, end - minutes * 60_000);
  return { start: start - (start % 1000), end: end - (end % 1000) };
}

async function signedInBoard(page: Page, user: User): Promise<TrackPage> {
  await openSignedIn(page, user, "/track");
  const track = new TrackPage(page);
  await track.waitForBoard();
  return track;
}

describe("tracking page", () => {
  it("starts, switches and stops with one tap each", async () => {
    const user = await suite.api.createUser();
    const reading = await createActivity(user, "Reading");
    const walking = await createActivity(user, "Walking");
    const track = await signedInBoard(await suite.page(), user);

    await track.tap("Reading");
    await track.waitActive("Reading");
    await expectRunning(user, reading);

    await track.tap("Walking");
    await track.waitActive("Walking");
    expect(await track.tile("Reading").getAttribute("data-active")).toBe("false");
    await expectRunning(user, walking);

    await track.tap("Walking");
    await track.waitActive("Walking", false);
    await expectRunning(user, null);
  });

  it("keeps tapping offline and syncs the switches when back online", async () => {
    const user = await suite.api.createUser();
    const reading = await createActivity(user, "Reading");
    const walking = await createActivity(user, "Walking");
    const page = await suite.page();
    const track = await signedInBoard(page, user);

    // The page is not the service's: the sync below crosses origins, preflight first.
    expect(new URL(page.url()).origin).toBe(suite.uiOrigin);
    expect(suite.uiOrigin).not.toBe(suite.server.origin);

    await page.context().setOffline(true);
    await page.getByText(/^Offline/).waitFor();
    const firstDay = new Date().toISOString().slice(0, 10);
    await track.tap("Reading");
    await track.waitActive("Reading");
    // Reading runs for a counted second before the switch.
    await page.waitForFunction(
      () =>
        Number(
          document.querySelector('[data-slot="activity-tile"][title="Reading"]')?.getAttribute("data-tracked-seconds"),
        ) >= 1,
    );
    await track.tap("Walking");
    await track.waitActive("Walking");
    // The tile lights at once; the switch is kept only once the device has written it down.
    await page.getByText("Offline — 2 changes saved on this device", { exact: false }).waitFor();
    expect(await currentActivityId(user)).toBeNull();

    const synced = page.waitForResponse(
      (r) => r.url() === `${suite.server.origin}/api/time-tracking/sync-offline/` && r.request().method() === "POST",
    );
    await page.context().setOffline(false);
    expect((await synced).status()).toBe(200);
    expect(suite.server.log()).toMatch(/^OPTIONS \/api\/time-tracking\/sync-offline\/ 204 /m);
    await expectRunning(user, walking);
    // The two taps may lie on both sides of midnight: read both days.
    const days = new Set([firstDay, new Date().toISOString().slice(0, 10)]);
    const entries = new Map<number, number>();
    for (const date of days)
      for (const e of (await call(user, "GET", `time-tracking/entries/by-date/?date=${date}`)) as {
        id: number;
        activity_id: number;
      }[])
        entries.set(e.id, e.activity_id);
    expect([...entries.values()].sort()).toEqual([reading, walking].sort());

    await track.tap("Walking");
    await expectRunning(user, null);
  });

  it("drops a tile on an occupied cell and saves the shifted run", async () => {
    const user = await suite.api.createUser();
    const a = await createActivity(user, "Alpha");
    const b = await createActivity(user, "Beta");
    const c = await createActivity(user, "Gamma");
    const page = await suite.page({ width: 1280, height: 800 });
    const track = await signedInBoard(page, user);

    // The board gives the new tiles their cells once, in list order.
    await expect.poll(async () => (await call(user, "GET", "tile-positions/")).length).toBe(3);
    await track.dragTile("Gamma", await track.tileCentre("Alpha"));

    await expect
      .poll(async () => {
        const positions = (await call(user, "GET", "tile-positions/")) as {
          activityId: number;
          col: number;
          row: number;
        }[];
        return Object.fromEntries(positions.map((p) => [p.activityId, [p.col, p.row]]));
      })
      .toEqual({ [c]: [0, 0], [a]: [1, 0], [b]: [2, 0] });
    await track.waitActive("Gamma", false);
    expect(await currentActivityId(user)).toBeNull();
  });

  it("puts a new activity on the empty cell that was pressed and held", async () => {
    const user = await suite.api.createUser();
    await createActivity(user, "Alpha");
    const page = await suite.page({ width: 1280, height: 800 });
    const track = await signedInBoard(page, user);
    await expect.poll(async () => (await call(user, "GET", "tile-positions/")).length).toBe(1);

    // Cell 14 is the third cell of the second row on the 12-column board.
    await track.longPress(track.emptyCell(14), page.getByLabel("Activity Name"));
    await page.getByLabel("Activity Name").fill("Tennis");
    await page.getByRole("button", { name: "Add Activity" }).click();
    await track.tile("Tennis").waitFor();

    await expect
      .poll(async () => {
        const positions = (await call(user, "GET", "tile-positions/")) as {
          activityId: number;
          col: number;
          row: number;
        }[];
        const activities = (await call(user, "GET", "activities/")) as { id: number; name: string }[];
        const tennis = activities.find((a) => a.name === "Tennis")?.id;
        const cell = positions.find((p) => p.activityId === tennis);
        return cell ? [cell.col, cell.row] : null;
      })
      .toEqual([2, 1]);
    expect(
      await track
        .tile("Tennis")
        .evaluate((el) => el.closest("[data-slot=activity-tile-cell]")!.getBoundingClientRect().top),
    ).toBeGreaterThan(await track.tile("Alpha").evaluate((el) => el.getBoundingClientRect().top));
  });

  it("shows the week's time in the week period", async () => {
    const user = await suite.api.createUser();
    const id = await createActivity(user, "Piano");
    const span = await spanEarlierToday(30);
    await call(user, "POST", "time-tracking/create-entry/", {
      activity_id: id,
      start_time: new Date(span.start).toISOString(),
      end_time: new Date(span.end).toISOString(),
    });
    const page = await suite.page();
    const track = await signedInBoard(page, user);
    await expect.poll(() => track.trackedSeconds("Piano")).toBe((span.end - span.start) / 1000);

    await track.choosePeriod("Week");
    const report = await call(
      user,
      "GET",
      `statistics/?group_by=activity&period_type=week&date=${new Date(span.end).toISOString().slice(0, 10)}&week_start_day=0`,
    );
    const minutes = (report.items as { id: number; minutes: number }[]).find((i) => i.id === id)?.minutes ?? 0;
    await expect.poll(() => track.trackedSeconds("Piano")).toBe(Math.round(minutes * 60));
    expect(await page.evaluate(() => localStorage.getItem("activities-time-period"))).toBe("week");
  }, 240_000);

  it("opens fullscreen with the board and the day timeline", async () => {
    const user = await suite.api.createUser();
    await createActivity(user, "Reading");
    const page = await suite.page();
    const track = await signedInBoard(page, user);

    await track.enterFullscreen();
    expect(await track.rootFullscreen()).toBe("true");
    await track.fullscreenLayer().locator('[data-slot="activity-tile"]').first().waitFor();
    await page.keyboard.press("ArrowRight");
    await page.locator('[data-slot="fullscreen-layer"][data-pane="history"]').waitFor();
    await page.locator('[data-slot="history-pane"]').waitFor();
    await page.getByRole("button", { name: "Tracking", exact: true }).click();
    await page.locator('[data-slot="fullscreen-layer"][data-pane="tracking"]').waitFor();
    await page.keyboard.press("Escape");
    await track.fullscreenLayer().waitFor({ state: "detached" });
    expect(await track.rootFullscreen()).toBeNull();

    await page.goto("/track?fullscreen=history");
    await page.locator('[data-slot="fullscreen-layer"][data-pane="history"]').waitFor();
    await page.waitForURL(/\/track$/);
  });

  it.each(["light", "dark"] as const)(
    "captures the board in the %s theme",
    async (theme) => {
      mkdirSync(shotsDir, { recursive: true });
      const user = await suite.api.createUser();
      const goal = { goalType: "minimum", targetMinutes: 60, periodType: "daily" };
      const ids: number[] = [];
      for (const [name, icon, extra] of [
        ["Deep work", "💻", { goal }],
        ["Sleep", "😴", {}],
        ["Running", "🏃", { goal: { goalType: "maximum", targetMinutes: 30, periodType: "daily" } }],
        ["Reading", "📚", {}],
        ["Family", "👨‍👩‍👧", {}],
        ["Cooking", "🍳", {}],
      ] as const) {
        ids.push(await createActivity(user, name, { icon, ...extra }));
      }
      const now = Date.now();
      await call(user, "POST", "time-tracking/create-entry/", {
        activity_id: ids[0],
        start_time: new Date(now - 120 * 60_000).toISOString(),
        end_time: new Date(now - 75 * 60_000).toISOString(),
      });
      await call(user, "POST", "time-tracking/create-entry/", {
        activity_id: ids[2],
        start_time: new Date(now - 70 * 60_000).toISOString(),
        end_time: new Date(now - 30 * 60_000).toISOString(),
      });
      const page = await suite.page({ colorScheme: theme, width: 1280, height: 860 });
      const track = await signedInBoard(page, user);
      await track.tap("Reading");
      await track.waitActive("Reading");
      await page.mouse.move(5, 5);
      await settled(page);
      await page.screenshot({ path: path.join(shotsDir, `track-tiles-${theme}.png`) });
      expect(await seriousAxeViolations(page)).toEqual([]);
      await track.chooseView("Tree");
      await settled(page);
      await page.screenshot({ path: path.join(shotsDir, `track-tree-${theme}.png`) });
      expect(await seriousAxeViolations(page)).toEqual([]);
      await track.chooseView("A-Z");
      await settled(page);
      expect(await seriousAxeViolations(page)).toEqual([]);
      await track.chooseView("Tiles");
      await track.enterFullscreen();
      await settled(page);
      await page.screenshot({ path: path.join(shotsDir, `track-fullscreen-${theme}.png`) });
      expect(await seriousAxeViolations(page)).toEqual([]);
      await page.keyboard.press("ArrowRight");
      await page.locator('[data-slot="fullscreen-layer"][data-pane="history"]').waitFor();
      await page.locator('[data-slot="history-pane"]').waitFor();
      await settled(page);
      await page.screenshot({ path: path.join(shotsDir, `track-fullscreen-history-${theme}.png`) });
      await page.keyboard.press("Escape");
      await track.tap("Reading");
      await expectRunning(user, null);
    },
    180_000,
  );
});
