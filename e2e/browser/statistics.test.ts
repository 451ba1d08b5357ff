// The statistics overview, details and goal views against the real service, with time entered
// through the API and the figures checked against sums made by hand from the same entries.
import { mkdirSync } from "node:fs";
import { createRequire } from "node:module";
import { describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { liveChannelAnswered, openSignedIn, pinPageClock, settled, type PageOptions } from "./harness/browser";
import { useSuite } from "./harness/fixture";
import { shotsDir as shotsFolder } from "./harness/shots";
import { GoalViewPage } from "./pages/GoalViewPage";
import { StatisticsPage } from "./pages/StatisticsPage";

const suite = useSuite();
const shotsDir = shotsFolder("statistics");
const axePath = createRequire(import.meta.url).resolve("axe-core/axe.min.js");

type User = Awaited<ReturnType<typeof suite.api.createUser>>;

function call(user: User, method: string, apiPath: string, body?: unknown) {
  return suite.api.call(user.access, method, apiPath, body);
}

// The browser and the account both count in UTC, so the calendar here is UTC too. The pages run
// on a clock stopped at NOW, so "today" is one day for the test and the page across midnight.
const DAY = 86_400_000;
const NOW = Date.now();
const today = new Date(NOW - (NOW % DAY));
const dayOf = (offset: number) => new Date(today.getTime() + offset * DAY);
const iso = (date: Date) => date.toISOString().slice(0, 10);
const at = (date: Date, hh: number, mm = 0) => new Date(date.getTime() + (hh * 60 + mm) * 60_000).toISOString();
const yesterday = dayOf(-1);
// en-US weeks start on Sunday. The report opens on yesterday, so "one week back" is the week before
// yesterday's, which on a Sunday is two weeks before today's; its Monday holds the older entries.
const lastWeekStart = new Date(yesterday.getTime() - (yesterday.getUTCDay() + 7) * DAY);
const lastMonday = new Date(lastWeekStart.getTime() + DAY);

interface Seeded {
  user: User;
  ids: Record<string, number>;
  entries: { name: string; start: string; end: string }[];
}

async function seed(): Promise<Seeded> {
  const user = await suite.api.createUser();
  const work = await call(user, "POST", "areas/", { name: "Work", color: "#ef4444" });
  const home = await call(user, "POST", "areas/", { name: "Home", color: "#22c55e" });
  const activity = (name: string, extra: Record<string, unknown>) => suite.api.createActivity(user.access, name, extra);
  const daily = (minutes: number) => ({ goalType: "minimum", targetMinutes: minutes, periodType: "daily" });
  const ids: Record<string, number> = {};
  ids["Deep Work"] = await activity("Deep Work", {
    assignments: [{ area_id: work.id, percentage: 100 }],
    goal: daily(480),
  });
  ids["Email"] = await activity("Email", {
    parent_id: ids["Deep Work"],
    assignments: [{ area_id: work.id, percentage: 100 }],
  });
  ids["Reading"] = await activity("Reading", {
    icon: "📚",
    assignments: [{ area_id: home.id, percentage: 100 }],
    goal: daily(90),
  });
  const entries = [
    { name: "Deep Work", start: at(lastMonday, 10), end: at(lastMonday, 11, 30) },
    { name: "Reading", start: at(lastMonday, 12), end: at(lastMonday, 12, 45) },
    { name: "Deep Work", start: at(yesterday, 9), end: at(yesterday, 11) },
    { name: "Email", start: at(yesterday, 11), end: at(yesterday, 11, 30) },
    { name: "Reading", start: at(yesterday, 20), end: at(yesterday, 21) },
  ];
  for (const e of entries)
    await call(user, "POST", "time-tracking/create-entry/", {
      activity_id: ids[e.name],
      start_time: e.start,
      end_time: e.end,
    });
  return { user, ids, entries };
}

/** Minutes per activity of the entries that start within [first, last] (all seeded entries lie inside one day). */
function sums(entries: Seeded["entries"], first: Date, last: Date) {
  const byName = new Map<string, number>();
  for (const e of entries) {
    const start = Date.parse(e.start);
    if (start < first.getTime() || start >= last.getTime() + DAY) continue;
    byName.set(e.name, (byName.get(e.name) ?? 0) + (Date.parse(e.end) - start) / 60_000);
  }
  const total = [...byName.values()].reduce((s, m) => s + m, 0);
  return { byName, total };
}

function compact(minutes: number): string {
  const m = Math.round(minutes);
  const h = Math.floor(m / 60);
  const r = m % 60;
  return h === 0 ? `${r}m` : r === 0 ? `${h}h` : `${h}h ${r}m`;
}

function expectedRows(entries: Seeded["entries"], first: Date, last: Date) {
  const { byName, total } = sums(entries, first, last);
  return [...byName.entries()]
    .sort((a, b) => b[1] - a[1])
    .map(([name, minutes]) => ({
      name,
      minutes: compact(minutes),
      percentage: `${((minutes / total) * 100).toFixed(1)}%`,
    }));
}

async function expectAccessible(page: Page) {
  await settled(page);
  await page.addScriptTag({ path: axePath });
  const violations = await page.evaluate(async () => {
    const result = await (
      window as unknown as {
        axe: { run(): Promise<{ violations: { id: string; impact: string; nodes: { target: string[] }[] }[] }> };
      }
    ).axe.run();
    return result.violations
      .filter((v) => v.impact === "serious" || v.impact === "critical")
      .map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(" ")).join(", ")}`);
  });
  expect(violations).toEqual([]);
}

async function shoot(page: Page, name: string) {
  mkdirSync(shotsDir, { recursive: true });
  await page.screenshot({ path: `${shotsDir}/${name}.png`, fullPage: true });
}

async function setTheme(page: Page, theme: "light" | "dark") {
  await page.evaluate((t) => localStorage.setItem("theme", t), theme);
  await page.reload();
}

async function newPage(options?: PageOptions) {
  const page = await suite.page(options);
  await pinPageClock(page, NOW);
  return page;
}

/** A seeded account's statistics, moved back to yesterday. */
async function openYesterday() {
  const seeded = await seed();
  const page = await newPage();
  const live = liveChannelAnswered(page);
  await openSignedIn(page, seeded.user, "/statistics");
  const stats = new StatisticsPage(page);
  await stats.previous();
  await stats.waitForReport();
  return { ...seeded, page, stats, live };
}

describe("statistics overview", () => {
  it("adds up a day, a week and a custom range by activity, by area and as a tree", async () => {
    // Yesterday: 3h 30m of a 24-hour day.
    const { page, stats, entries } = await openYesterday();
    const day = sums(entries, yesterday, yesterday);
    expect(await stats.total()).toBe(compact(day.total));
    expect(await stats.share()).toBe(`${((day.total / 1440) * 100).toFixed(1)}% of 24h`);
    expect(await stats.rows()).toEqual(expectedRows(entries, yesterday, yesterday));
    await expectAccessible(page);

    // The same day by area: Work holds Deep Work and Email, Home holds Reading.
    await stats.groupBy("Area");
    await page.locator("[data-testid=statistics-row][data-name=Work]").waitFor();
    const work = (day.byName.get("Deep Work")! + day.byName.get("Email")!) / day.total;
    expect(await stats.rows()).toEqual([
      {
        name: "Work",
        minutes: compact(day.byName.get("Deep Work")! + day.byName.get("Email")!),
        percentage: `${(work * 100).toFixed(1)}%`,
      },
      { name: "Home", minutes: compact(day.byName.get("Reading")!), percentage: `${((1 - work) * 100).toFixed(1)}%` },
    ]);

    // As a tree, Email rolls into Deep Work, which notes its own time; collapsing hides Email.
    await stats.groupBy("Activity");
    await stats.viewMode("Tree");
    const parent = page.locator("[data-testid=statistics-row][data-name='Deep Work']");
    await parent.getByText("(2h own)").waitFor();
    expect(await parent.getByTestId("row-minutes").textContent()).toBe("2h 30m");
    expect((await stats.rows()).map((r) => r.name)).toEqual(["Deep Work", "Email", "Reading"]);
    await parent.getByRole("button", { name: "Collapse" }).click();
    expect((await stats.rows()).map((r) => r.name)).toEqual(["Deep Work", "Reading"]);
    expect(await page.evaluate(() => localStorage.getItem("statistics-activity-view-mode"))).toBe("tree");
    await stats.viewMode("Flat");

    // The week before yesterday's, fully past: 7 × 1440 minutes available.
    await stats.chooseKind("week");
    await stats.previous();
    const lastWeekEnd = new Date(lastWeekStart.getTime() + 6 * DAY);
    const week = sums(entries, lastWeekStart, lastWeekEnd);
    await page.waitForFunction(
      (text) => document.querySelector("[data-testid=total-tracked]")?.textContent === text,
      compact(week.total),
    );
    expect(await stats.share()).toBe(`${((week.total / 10080) * 100).toFixed(1)}% of 168h`);
    expect(await stats.rows()).toEqual(expectedRows(entries, lastWeekStart, lastWeekEnd));

    // A custom range waits for both dates, then covers last Monday to yesterday.
    await stats.chooseKind("custom");
    await page.getByText("Select start and end dates to view statistics").waitFor();
    await stats.pickCustomDate("start", iso(lastMonday));
    await page.getByText("Select start and end dates to view statistics").waitFor();
    await stats.pickCustomDate("end", iso(yesterday));
    const range = sums(entries, lastMonday, yesterday);
    await page.waitForFunction(
      (text) => document.querySelector("[data-testid=total-tracked]")?.textContent === text,
      compact(range.total),
    );
    const days = Math.round((yesterday.getTime() - lastMonday.getTime()) / DAY) + 1;
    expect(await stats.share()).toBe(`${((range.total / (days * 1440)) * 100).toFixed(1)}% of ${compact(days * 1440)}`);
    expect(await stats.rows()).toEqual(expectedRows(entries, lastMonday, yesterday));
  });

  it("opens a row's details, switches kinds, pages and zooms", async () => {
    const began = Date.now();
    const { page, stats, entries } = await openYesterday();
    await stats.openRow("Deep Work", "keyboard");
    expect(await page.getByTestId("page-title").textContent()).toBe("Deep Work");
    await page.getByTestId("goal-badge").getByText("Min goal").waitFor();
    await stats.waitForHistoryIdle();

    const deepWork = entries
      .filter((e) => e.name === "Deep Work")
      .reduce((s, e) => s + (Date.parse(e.end) - Date.parse(e.start)) / 60_000, 0);
    expect(await stats.summary("total")).toBe(compact(deepWork));
    await expectAccessible(page);

    // Thirty days ending today, then four more after zooming out. The service counts them back
    // from its own today, so across midnight that is the day the step began or the one it ended.
    const written = (date: Date) =>
      new Intl.DateTimeFormat("en-US", { year: "numeric", month: "short", day: "numeric", timeZone: "UTC" }).format(
        date,
      );
    const days = (until: number, count: number) => {
      const last = until - (until % DAY);
      return `${written(new Date(last - (count - 1) * DAY))} — ${written(new Date(last))}`;
    };
    await page.getByTestId("switch-skip-empty").click();
    const range = await stats.range();
    const end = [began, Date.now()].find((t) => range === days(t, 30));
    expect(end, range ?? "").toBeDefined();

    // Yesterday's point: two hours against a minimum of eight.
    const dots = page.locator("[data-testid=history-chart] .recharts-line-dots circle");
    const back = Math.round((end! - (end! % DAY) - yesterday.getTime()) / DAY);
    await dots.nth((await dots.count()) - 1 - back).hover();
    const tooltip = page.locator(".recharts-tooltip-wrapper");
    await tooltip.getByText("Goal not met").waitFor();
    expect(await tooltip.textContent()).toContain("Minimum: 8h");

    await page.getByRole("button", { name: "Zoom out", exact: true }).click();
    await page.waitForFunction(
      (texts) => texts.includes(document.querySelector("[data-testid=history-range]")?.textContent ?? ""),
      [days(end!, 34), days(end! + DAY, 34)],
    );
    expect(await page.evaluate(() => localStorage.getItem("statistics-history-hide-leading-empty"))).toBe("false");

    // Weeks: the same total, nothing in the twelve weeks before, and back again.
    await stats.detailsKind("Weeks");
    await stats.waitForHistoryIdle();
    expect(await stats.summary("total")).toBe(compact(deepWork));
    await page.getByRole("button", { name: "Show older periods" }).click();
    await page.waitForFunction(() => document.querySelector("[data-testid=summary-total]")?.textContent === "0m");
    await stats.waitForHistoryIdle();
    await page.getByRole("button", { name: "Show newer periods" }).click();
    await page.waitForFunction(
      (text) => document.querySelector("[data-testid=summary-total]")?.textContent === text,
      compact(deepWork),
    );
    await page.getByRole("link", { name: "Back" }).click();
    await page.waitForURL((url) => url.pathname === "/statistics");
  });
});

describe("live changes", () => {
  it("follows time entered on another device", async () => {
    const { page, stats, user, ids, entries, live } = await openYesterday();
    const before = sums(entries, yesterday, yesterday).total;
    expect(await stats.total()).toBe(compact(before));
    await live;
    await call(user, "POST", "time-tracking/create-entry/", {
      activity_id: ids["Reading"],
      start_time: at(yesterday, 22),
      end_time: at(yesterday, 22, 40),
    });
    await page.waitForFunction(
      (text) => document.querySelector("[data-testid=total-tracked]")?.textContent === text,
      compact(before + 40),
    );
  });
});

describe("narrow windows", () => {
  it("offers the grouping as a round menu button", async () => {
    const { user } = await seed();
    const page = await newPage({ width: 700 });
    await openSignedIn(page, user, "/statistics");
    await page.getByRole("button", { name: "Group by (current: Activity)" }).click();
    await page.getByRole("menuitemradio", { name: "Area" }).click();
    await page.getByRole("button", { name: "Group by (current: Area)" }).waitFor();
    await new StatisticsPage(page).previous();
    await page.locator("[data-testid=statistics-row][data-name=Work]").waitFor();
  });
});

describe("details address", () => {
  it("refuses bad parameters, reports a failed load and keeps the back link on this site", async () => {
    const user = await suite.api.createUser();
    const page = await newPage();
    await openSignedIn(page, user, "/statistics/details?type=bogus&id=1");
    await page.getByText("Missing or invalid parameters. Go back and pick an item.").waitFor();

    await page.goto("/statistics/details?type=activity&id=999999&name=Gone&color=%23ef4444&from=//evil.example/x");
    await page.getByText("Failed to load historical data").waitFor();
    expect(await page.getByTestId("page-title").textContent()).toBe("Gone");
    expect(await page.getByRole("link", { name: "Back" }).getAttribute("href")).toBe("/statistics");

    await page.goto("/statistics/details?type=area&id=1&from=%2Ftrack%3Fview%3Dlist");
    expect(await page.getByRole("link", { name: "Back" }).getAttribute("href")).toBe("/track?view=list");
  });
});

describe("goal views", () => {
  it("shows the day's scheduled and free time and starts tracking from an activity", async () => {
    const { user, ids } = await seed();
    const page = await newPage();
    await openSignedIn(page, user, "/daily");
    const view = new GoalViewPage(page);
    await view.waitForContent("daily");
    expect(await view.figure("scheduled-time")).toBe("9h 30m");
    expect(await view.figure("free-time")).toBe("14h 30m");
    expect(await view.figure("total-time")).toBe("24h");
    expect(await view.activity("Deep Work").getByTestId("goal-badge").textContent()).toBe("8h");
    await expectAccessible(page);

    await view.activity("Reading").click();
    await page.locator('[data-testid=goal-activity][data-name="Reading"][data-running=true]').waitFor();
    await expect
      .poll(async () => (await call(user, "GET", "time-tracking/current/"))?.activity_id)
      .toBe(ids["Reading"]);
  });

  it("shows the week's and the month's planned time", async () => {
    const { user } = await seed();
    const page = await newPage();
    await openSignedIn(page, user, "/weekly");
    const view = new GoalViewPage(page);
    await view.waitForContent("weekly");
    expect(await view.figure("scheduled-time")).toBe(compact(7 * 570));
    expect(await view.figure("total-time")).toBe("168h");
    await expectAccessible(page);

    await page.goto("/monthly");
    await view.waitForContent("monthly");
    const days = new Date(Date.UTC(today.getUTCFullYear(), today.getUTCMonth() + 1, 0)).getUTCDate();
    expect(await view.figure("scheduled-time")).toBe(compact(days * 570));
    expect(await view.figure("total-time")).toBe(`${24 * days}h`);
    await page.getByText(`How your month is allocated (${days} days, ${24 * days} hours)`).waitFor();
  });
});

describe("screens", () => {
  it.each(["light", "dark"] as const)(
    "draws each page in the %s theme",
    async (theme) => {
      const { user, ids } = await seed();
      const page = await newPage({ width: 1280, height: 900 });
      await openSignedIn(page, user, "/statistics");
      await setTheme(page, theme);
      const stats = new StatisticsPage(page);
      await stats.previous();
      await stats.waitForReport();
      // The first slice starts at twelve o'clock: point at the ring just above the centre.
      const box = (await page.getByTestId("donut").boundingBox())!;
      await page.mouse.move(box.x + box.width / 2 + 5, box.y + box.height / 2 - 70);
      await page.getByTestId("donut-callout").waitFor();
      await shoot(page, `statistics-${theme}`);
      await expectAccessible(page);
      await stats.chooseKind("custom");
      await page.getByTestId("custom-start").click();
      await page.locator(".rdp-root").waitFor();
      await shoot(page, `statistics-custom-${theme}`);
      await expectAccessible(page);
      await page.keyboard.press("Escape");

      await page.goto(`/statistics/details?type=activity&id=${ids["Deep Work"]}&name=Deep%20Work&color=%23ef4444`);
      await stats.waitForHistoryIdle();
      await page.getByTestId("switch-trend").click();
      await shoot(page, `details-${theme}`);
      await expectAccessible(page);

      for (const view of ["daily", "weekly", "monthly"] as const) {
        await page.goto(`/${view}`);
        await new GoalViewPage(page).waitForContent(view);
        await shoot(page, `${view}-${theme}`);
        if (view === "daily") await expectAccessible(page);
      }
    },
    120_000,
  );
});
