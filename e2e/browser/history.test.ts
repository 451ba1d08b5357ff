// The history's week, month and year lists against the real service: groupings, per-day sums of
// entries across midnight, the jumps between modes, and the highlighted entry in the day view.
import { mkdirSync } from "node:fs";
import { describe, expect, it } from "vitest";
import { openSignedIn } from "./harness/browser";
import { seriousAxeViolations } from "./harness/axe";
import { useSuite } from "./harness/fixture";
import { shotsDir as shotsFolder } from "./harness/shots";
import { HistoryPage } from "./pages/HistoryPage";

const suite = useSuite();
const shotsDir = shotsFolder("history");

type User = Awaited<ReturnType<typeof suite.api.createUser>>;

// Browser and account both count in UTC, and en-US weeks start on Sunday. D is the Monday two
// weeks back: its week is complete, and D, D1 and D2 lie in it whatever the day of the week.
const DAY = 86_400_000;
const todayUtc = Date.UTC(new Date().getUTCFullYear(), new Date().getUTCMonth(), new Date().getUTCDate());
const thisWeekFirst = todayUtc - new Date(todayUtc).getUTCDay() * DAY;
const dayOf = (offset: number) => new Date(thisWeekFirst + offset * DAY).toISOString().slice(0, 10);
const weekFirst = dayOf(-14);
const D = dayOf(-13);
const D1 = dayOf(-12);
const D2 = dayOf(-11);
const at = (date: string, time: string) => `${date}T${time}:00.000Z`;
const monthFirst = `${D.slice(0, 7)}-01`;

function call(user: User, method: string, path: string, body?: unknown) {
  return suite.api.call(user.access, method, path, body);
}

async function seed() {
  const user = await suite.api.createUser();
  const ids: Record<string, number> = {};
  ids.Work = await suite.api.createActivity(user.access, "Work", { icon: "🇩🇪" });
  ids.Read = await suite.api.createActivity(user.access, "Read");
  const entries: [string, string, string][] = [
    ["Work", at(D, "09:00"), at(D, "09:10")],
    ["Work", at(D, "10:00"), at(D, "10:05")],
    ["Read", at(D, "11:00"), at(D, "12:00")],
    ["Read", at(D1, "23:00"), at(D2, "01:00")],
  ];
  for (const [name, start, end] of entries) {
    await call(user, "POST", "time-tracking/create-entry/", {
      activity_id: ids[name],
      start_time: start,
      end_time: end,
    });
  }
  return user;
}

const texts = (locator: import("playwright-core").Locator) =>
  locator.evaluateAll((els) => els.map((e) => (e as HTMLElement).innerText.replace(/\s+/g, " ").trim()));

describe("history", () => {
  it("lists a week by day, groups it by day and by week, and counts only each day's part", async () => {
    const user = await seed();
    const page = await suite.page();
    await openSignedIn(page, user, `/history?mode=week&date=${D}`);
    const history = new HistoryPage(page);
    const day = history.section(`history-day-${D}`);
    await day.locator('[data-slot="history-entry"]').nth(2).waitFor();
    expect((await history.sectionIds()).length).toBe(7);
    expect((await history.sectionIds())[0]).toBe(`history-day-${weekFirst}`);
    expect(await day.locator("header").innerText()).toContain("1h 15m 0s");
    // The entry across midnight gives its own hour to each of the two days.
    expect(await history.section(`history-day-${D1}`).locator("header").innerText()).toContain("1h 0m 0s");

    await history.group("Day");
    expect(await texts(history.groupRows(day))).toEqual(["Read 1h 0m 0s", "Work ×2 15m 0s"]);
    await history.group("Week");
    await history.groupRows().first().waitFor();
    expect(await page.locator('[data-slot="history-section"]').count()).toBe(0);
    expect(await page.evaluate(() => localStorage.getItem("weekly-group-mode"))).toBe("week");
    expect(await texts(history.groupRows())).toContain("Work ×2 15m 0s");
    // A country flag is drawn from the flag stylesheet.
    expect(await page.locator(".fi.fi-de").count()).toBeGreaterThan(0);
  });

  it("groups a month by week and by month and opens a week from it", async () => {
    const user = await seed();
    const page = await suite.page();
    await openSignedIn(page, user, `/history?mode=month&date=${D}`);
    const history = new HistoryPage(page);
    await history.group("Month");
    await history.groupRows().first().waitFor();
    expect(await texts(history.groupRows())).toContain("Work ×2 15m 0s");

    await history.group("Week");
    const ids = await history.sectionIds();
    expect(ids[0]).toBe(`history-week-${monthFirst}`);
    const holding = ids.filter((id) => id.slice("history-week-".length) <= D).pop()!;
    await history.section(holding).getByRole("button", { name: "Open in week view" }).click();
    await page.waitForURL((url) => url.searchParams.get("mode") === "week");
    await page.getByTestId("history-week").waitFor();
  });

  it("shows the year's totals per month, per week and for the year", async () => {
    const user = await seed();
    const page = await suite.page();
    await openSignedIn(page, user, `/history?mode=year&date=${D}`);
    const history = new HistoryPage(page);
    const month = history.section(`history-month-${monthFirst}`);
    await month.locator('[data-slot="history-item"]').first().waitFor();
    expect(await texts(month.locator('[data-slot="history-item"]'))).toContain("Work 15m 0s");

    await history.group("Week");
    const week = history.section(`history-week-${weekFirst}`);
    await week.locator('[data-slot="history-item"]').first().waitFor();
    expect(await texts(week.locator('[data-slot="history-item"]'))).toContain("Work 15m 0s");

    await history.group("Year");
    await page.locator('[data-slot="history-item"]').first().waitFor();
    expect(await page.locator('[data-slot="history-section"]').count()).toBe(0);
    expect(await texts(page.locator('[data-slot="history-item"]'))).toContain("Work 15m 0s");
  });

  it("jumps from a month row to the day and flashes the entry", async () => {
    const user = await seed();
    const page = await suite.page({ height: 600 });
    await openSignedIn(page, user, `/history?mode=month&date=${D}`);
    const history = new HistoryPage(page);
    await history.group("None");
    const row = history.section(`history-day-${D}`).locator('[data-slot="history-entry"]').last();
    await row.waitFor();
    const id = await row.getAttribute("data-entry-id");
    await row.getByRole("button", { name: "Edit in day view" }).click();
    await page.waitForURL((url) => url.searchParams.get("date") === D && !url.searchParams.has("mode"));
    await page
      .locator(`[data-slot="timeline-entry"][data-entry-id="${id}"][data-highlighted="true"]`)
      .waitFor({ timeout: 3_000 });
    expect(await page.evaluate(() => localStorage.getItem("history-view-mode"))).toBe("day");
  });

  it("passes axe in both themes and is drawn for the note", async () => {
    const user = await seed();
    const page = await suite.page();
    mkdirSync(shotsDir, { recursive: true });
    await openSignedIn(page, user, `/history?mode=week&date=${D}`);
    for (const theme of ["light", "dark"] as const) {
      await page.evaluate((t) => localStorage.setItem("theme", t), theme);
      for (const mode of ["week", "month", "year"] as const) {
        await page.goto(`/history?mode=${mode}&date=${D}`);
        await page
          .getByTestId(`history-${mode}`)
          .locator('[data-slot="history-entry"], [data-slot="history-item"]')
          .first()
          .waitFor();
        await page.waitForLoadState("networkidle");
        expect(await seriousAxeViolations(page)).toEqual([]);
        await page.screenshot({ path: `${shotsDir}/${mode}-${theme}.png`, fullPage: true });
      }
    }
  }, 150_000);
});
