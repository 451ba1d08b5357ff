// Repairing a day by hand on the timeline, against the real service: drags that snap, split,
// replace with a merge, manual entries, delete, and changes from another session arriving live.
import { mkdirSync } from "node:fs";
import { describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { liveChannelAnswered, openSignedIn, pinPageClock } from "./harness/browser";
import { seriousAxeViolations } from "./harness/axe";
import { useSuite } from "./harness/fixture";
import { shotsDir as shotsFolder } from "./harness/shots";
import { TimelinePage } from "./pages/TimelinePage";
import { eventually } from "./harness/eventually";

const suite = useSuite();
const shotsDir = shotsFolder("timeline");

type User = Awaited<ReturnType<typeof suite.api.createUser>>;
interface Entry {
  id: number;
  activity_name: string;
  start_time: string;
  end_time: string | null;
}

// Browser and account both count in UTC, so "yesterday" is the UTC calendar day before today.
const DAY = 86_400_000;
const day = new Date(Date.now() - DAY).toISOString().slice(0, 10);
// Noon of the day after it: the test's "today", whatever the clock says by the time a page opens.
const todayNoon = Date.parse(`${day}T12:00:00.000Z`) + DAY;
const at = (time: string) => `${day}T${time}.000Z`;

function call(user: User, method: string, path: string, body?: unknown) {
  return suite.api.call(user.access, method, path, body);
}

async function seed(entries: [string, string, string][], names = ["Work", "Read", "Sleep"]) {
  const user = await suite.api.createUser();
  const ids: Record<string, number> = {};
  for (const name of names) ids[name] = await suite.api.createActivity(user.access, name);
  for (const [name, start, end] of entries) {
    await call(user, "POST", "time-tracking/create-entry/", {
      activity_id: ids[name],
      start_time: at(start),
      end_time: at(end),
    });
  }
  return { user, ids };
}

async function dayEntries(user: User): Promise<Entry[]> {
  const list = (await call(user, "GET", `time-tracking/entries/by-date/?date=${day}`)) as Entry[];
  return list.sort((a, b) => a.start_time.localeCompare(b.start_time));
}

const spans = (list: Entry[]) =>
  list.map((e) => [e.activity_name, e.start_time.slice(11, 19), e.end_time?.slice(11, 19)]);

async function openDay(user: User, date = day): Promise<{ page: Page; timeline: TimelinePage; live: Promise<void> }> {
  const page = await suite.page();
  const live = liveChannelAnswered(page);
  await openSignedIn(page, user, `/history?date=${date}`);
  const timeline = new TimelinePage(page);
  await timeline.strip.waitFor();
  return { page, timeline, live };
}

describe("day timeline", () => {
  it("snaps a dragged end shut on the entry above and moves a boundary by keyboard", async () => {
    const { user } = await seed([
      ["Work", "10:00:00", "10:30:00"],
      ["Read", "10:45:00", "11:30:00"],
    ]);
    const { page, timeline } = await openDay(user);
    await timeline.entry("Work").waitFor();
    expect(await page.locator('[data-slot="timeline-gap"]').count()).toBe(1);

    // Halfway across the 90 px gap block the end follows the pointer…
    await timeline.drag("Move the end of Work", -45);
    await eventually(
      async () => spans(await dayEntries(user)),
      [
        ["Work", "10:00:00", "10:37:30"],
        ["Read", "10:45:00", "11:30:00"],
      ],
    );
    // …and once the pointer has travelled the whole gap it snaps to the next start with a burst.
    await timeline.drag("Move the end of Work", -160);
    await page.locator('[data-slot="snap-burst"]').waitFor({ state: "attached", timeout: 1_000 });
    await eventually(
      async () => spans(await dayEntries(user)),
      [
        ["Work", "10:00:00", "10:45:00"],
        ["Read", "10:45:00", "11:30:00"],
      ],
    );
    await page.locator('[data-slot="timeline-gap"]').waitFor({ state: "detached" });

    // The shared handle moves both edges; each arrow press is one minute.
    const shared = page.getByRole("slider", { name: "Move the boundary between Work and Read" });
    await shared.focus();
    await shared.press("ArrowDown");
    await eventually(
      async () => spans(await dayEntries(user)),
      [
        ["Work", "10:00:00", "10:44:00"],
        ["Read", "10:44:00", "11:30:00"],
      ],
    );
  });

  it("splits an entry at the slider's second and gives the second part another activity", async () => {
    const { user } = await seed([["Read", "10:45:00", "11:30:00"]]);
    const { page, timeline } = await openDay(user);
    await timeline.entry("Read").waitFor();
    await timeline.menu("Read", "Split Entry");
    const dialog = page.getByTestId("split-entry-dialog");
    expect(await dialog.getByTestId("split-first-duration").textContent()).toBe("22m 30s");
    expect(await dialog.getByRole("button", { name: "Split Entry" }).isDisabled()).toBe(true);
    await dialog.getByRole("combobox").click();
    expect(await page.getByRole("option", { name: "Read" }).count()).toBe(0);
    await timeline.pick("Sleep");
    await dialog.getByRole("button", { name: "Split Entry" }).click();
    await dialog.waitFor({ state: "detached" });
    await eventually(
      async () => spans(await dayEntries(user)),
      [
        ["Read", "10:45:00", "11:07:30"],
        ["Sleep", "11:07:30", "11:30:00"],
      ],
    );
    await eventually(() => timeline.names(), ["Sleep", "Read"]);
  });

  it("replaces an activity and merges it with the touching entry of the same activity", async () => {
    const { user } = await seed([
      ["Work", "09:00:00", "10:00:00"],
      ["Read", "10:00:00", "11:00:00"],
    ]);
    const { page, timeline } = await openDay(user);
    await timeline.entry("Read").waitFor();
    await timeline.menu("Read", "Replace Activity");
    await page.getByText('Replace "Read"').waitFor();
    await timeline.pick("Work");
    await eventually(async () => spans(await dayEntries(user)), [["Work", "09:00:00", "11:00:00"]]);
    await eventually(() => timeline.names(), ["Work"]);
    expect(await timeline.entry("Work").getAttribute("data-duration-seconds")).toBe("7200");
  });

  it("adds an entry in the past and refuses one that ends in the future", async () => {
    const { user } = await seed([]);
    const { page, timeline } = await openDay(user);
    await page.getByText("No time tracked").waitFor();
    const dialog = await timeline.fillAdd("Work", "09:00:00", "10:00:00");
    expect(await dialog.getByTestId("add-entry-duration").textContent()).toContain("1h 0m");
    await dialog.getByRole("button", { name: "Add Entry" }).click();
    await dialog.waitFor({ state: "detached" });
    await timeline.entry("Work").waitFor();
    expect(spans(await dayEntries(user))).toEqual([["Work", "09:00:00", "10:00:00"]]);
    expect(await page.getByTestId("timeline-total").textContent()).toBe("1h 0m");

    // Today's last seconds lie ahead only while it is not yet midnight: the page's clock stays at noon.
    await pinPageClock(page, todayNoon);
    await page.goto("/history");
    await timeline.strip.waitFor();
    const future = await timeline.fillAdd("Read", "23:59:58", "23:59:59");
    expect(await future.getByTestId("add-entry-duration").textContent()).toContain("End time cannot be in the future");
    expect(await future.getByRole("button", { name: "Add Entry" }).isDisabled()).toBe(true);
    await future.getByLabel("End Time").fill("23:59:00");
    expect(await future.getByTestId("add-entry-duration").textContent()).toContain("End must be after start");
  });

  it("deletes an entry after asking", async () => {
    const { user } = await seed([
      ["Work", "09:00:00", "10:00:00"],
      ["Read", "12:00:00", "13:00:00"],
    ]);
    const { page, timeline } = await openDay(user);
    await timeline.entry("Read").waitFor();
    await timeline.menu("Read", "Delete Entry");
    const dialog = page.getByTestId("delete-entry-dialog");
    await dialog.getByText('Are you sure you want to delete the entry for "Read"?').waitFor();
    await dialog.getByRole("button", { name: "Delete Entry" }).click();
    await dialog.waitFor({ state: "detached" });
    await eventually(() => timeline.names(), ["Work"]);
    expect(spans(await dayEntries(user))).toEqual([["Work", "09:00:00", "10:00:00"]]);
  });

  it("shows a change made in another session without a reload", async () => {
    const { user, ids } = await seed([["Work", "09:00:00", "10:00:00"]]);
    const { timeline, live } = await openDay(user);
    await timeline.entry("Work").waitFor();
    await live;
    await call(user, "POST", "time-tracking/create-entry/", {
      activity_id: ids.Read,
      start_time: at("15:00:00"),
      end_time: at("16:00:00"),
    });
    await eventually(() => timeline.names(), ["Read", "Work"]);
    const work = (await dayEntries(user)).find((e) => e.activity_name === "Work")!;
    await call(user, "DELETE", `time-tracking/entries/${work.id}/`);
    await eventually(() => timeline.names(), ["Read"]);
  });

  it("passes axe in both themes and is drawn for the note", async () => {
    const { user } = await seed([
      ["Sleep", "00:00:00", "07:00:00"],
      ["Work", "08:00:00", "09:30:00"],
      ["Read", "09:30:00", "09:50:00"],
      ["Work", "10:15:00", "12:00:00"],
    ]);
    const { page, timeline } = await openDay(user);
    await timeline.entry("Sleep").waitFor();
    mkdirSync(shotsDir, { recursive: true });
    for (const theme of ["light", "dark"] as const) {
      await page.evaluate((t) => localStorage.setItem("theme", t), theme);
      await page.reload();
      await timeline.entry("Sleep").waitFor();
      expect(await seriousAxeViolations(page)).toEqual([]);
      await page.screenshot({ path: `${shotsDir}/day-${theme}.png`, fullPage: true });
    }
    // The magnifier beside the strip while the start of the later Work entry is held mid-drag.
    const handle = (await page.getByRole("slider", { name: "Move the start of Work" }).first().boundingBox())!;
    await page.mouse.move(handle.x + handle.width / 2, handle.y + handle.height / 2);
    await page.mouse.down();
    await page.mouse.move(handle.x + handle.width / 2, handle.y + handle.height / 2 + 30, { steps: 5 });
    await page.locator('[data-slot="drag-magnifier"]').waitFor();
    await page.screenshot({ path: `${shotsDir}/drag-dark.png` });
    await page.mouse.up();
  });
});
