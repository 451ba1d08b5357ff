// Taking back edits of the day, against the real service: the toast's "Undo" after a split,
// Ctrl+Z after a delete seen live in a second browser, and the add dialog saying beforehand what
// it will take from the neighbours.
import { describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { liveChannelAnswered, openSignedIn } from "./harness/browser";
import { useSuite } from "./harness/fixture";
import { TimelinePage } from "./pages/TimelinePage";
import { eventually } from "./harness/eventually";

const suite = useSuite();

type User = Awaited<ReturnType<typeof suite.api.createUser>>;
interface Entry {
  id: number;
  activity_name: string;
  start_time: string;
  end_time: string | null;
}

// A fixed past day; browser and account both count in UTC.
const day = "2025-03-10";
const at = (time: string) => `${day}T${time}.000Z`;

function call(user: User, method: string, path: string, body?: unknown) {
  return suite.api.call(user.access, method, path, body);
}

async function seed(entries: [string, string, string][], names: string[]) {
  const user = await suite.api.createUser();
  const ids: Record<string, number> = {};
  for (const name of names) ids[name] = await suite.api.createActivity(user.access, name);
  for (const [name, start, end] of entries)
    await call(user, "POST", "time-tracking/create-entry/", {
      activity_id: ids[name],
      start_time: at(start),
      end_time: at(end),
    });
  return { user, ids };
}

/** The stored day as [id, activity, start, end], in time order. */
async function stored(user: User) {
  const list = (await call(user, "GET", `time-tracking/entries/by-date/?date=${day}`)) as Entry[];
  return list
    .sort((a, b) => a.start_time.localeCompare(b.start_time))
    .map((e) => [e.id, e.activity_name, e.start_time.slice(11, 19), e.end_time?.slice(11, 19)]);
}

async function openDay(user: User): Promise<{ page: Page; timeline: TimelinePage; live: Promise<void> }> {
  const page = await suite.page();
  const live = liveChannelAnswered(page);
  await openSignedIn(page, user, `/history?date=${day}`);
  const timeline = new TimelinePage(page);
  await timeline.strip.waitFor();
  return { page, timeline, live };
}

const toast = (page: Page, text: string) =>
  page.locator('[data-slot="toaster"] [role="alert"]').filter({ hasText: text });

describe("undo", () => {
  it("takes a split back from the toast's Undo", async () => {
    const { user } = await seed([["Work", "09:00:00", "10:00:00"]], ["Work", "Read"]);
    const before = await stored(user);
    const { page, timeline } = await openDay(user);
    await timeline.entry("Work").waitFor();
    await timeline.split("Work", "Read");
    await eventually(() => timeline.names(), ["Read", "Work"]);
    const shown = toast(page, "Entry split");
    await shown.waitFor();
    // Offline the button cannot undo and says so; back online it can.
    await page.context().setOffline(true);
    const blocked = shown.getByRole("button", { name: "Not available offline" });
    await blocked.waitFor();
    expect(await blocked.isDisabled()).toBe(true);
    await page.context().setOffline(false);
    await shown.getByRole("button", { name: "Undo" }).click();
    await eventually(() => stored(user), before);
    await eventually(() => timeline.names(), ["Work"]);
    await toast(page, "Undone: Entry split").waitFor();
  });

  it("brings a deleted entry back with Ctrl+Z, with its id, on every open browser; Ctrl+Shift+Z redoes", async () => {
    const { user } = await seed(
      [
        ["Work", "09:00:00", "10:00:00"],
        ["Read", "12:00:00", "13:00:00"],
      ],
      ["Work", "Read"],
    );
    const before = await stored(user);
    const { page, timeline } = await openDay(user);
    const other = await openDay(user);
    await other.timeline.entry("Read").waitFor();
    await other.live;
    await timeline.menu("Read", "Delete Entry");
    const dialog = page.getByTestId("delete-entry-dialog");
    await dialog.getByRole("button", { name: "Delete Entry" }).click();
    await dialog.waitFor({ state: "detached" });
    await eventually(() => other.timeline.names(), ["Work"]);
    await toast(page, "Entry deleted").waitFor();

    await page.keyboard.press("Control+z");
    await eventually(() => stored(user), before);
    await eventually(() => timeline.names(), ["Read", "Work"]);
    await eventually(() => other.timeline.names(), ["Read", "Work"]);

    await page.keyboard.press("Control+Shift+z");
    await eventually(() => other.timeline.names(), ["Work"]);
    expect(await stored(user)).toEqual([before[0]]);
  });

  it("asks before a drag moves the neighbour's edge too, and undoes the confirmed move", async () => {
    const { user } = await seed(
      [
        ["Work", "10:00:00", "10:30:00"],
        ["Read", "10:30:00", "11:30:00"],
      ],
      ["Work", "Read"],
    );
    const before = await stored(user);
    const { page, timeline } = await openDay(user);
    await timeline.entry("Read").waitFor();
    const label = "Move the boundary between Work and Read";
    const hint = page.getByTestId("drag-hint");

    // Let go, then cancelled: nothing changes.
    await timeline.drag(label, -30);
    expect(await hint.textContent()).toMatch(/^This will shorten Read to 10:\d\d–11:30\.Apply/);
    await hint.getByRole("button", { name: "Cancel" }).click();
    await hint.waitFor({ state: "detached" });
    expect(await stored(user)).toEqual(before);

    await timeline.drag(label, -30);
    const text = (await hint.locator("span").textContent())!;
    const [, from] = /shorten Read to (\d\d:\d\d)–11:30\./.exec(text)!;
    await hint.getByRole("button", { name: "Apply" }).click();
    await eventually(
      async () => (await stored(user)).map((e) => [e[1], e[2]?.toString().slice(0, 5), e[3]?.toString().slice(0, 5)]),
      [
        ["Work", "10:00", from],
        ["Read", from, "11:30"],
      ],
    );
    const shown = toast(page, "Work lengthened, Read moved");
    await shown.getByRole("button", { name: "Undo" }).click();
    await eventually(() => stored(user), before);
  });

  it("says in the add dialog what the new entry takes from its neighbours, and undoes all of it", async () => {
    const { user } = await seed(
      [
        ["Sleep", "00:00:00", "03:30:00"],
        ["Running", "03:30:00", "04:10:00"],
      ],
      ["Sleep", "Running", "Cooking"],
    );
    const before = await stored(user);
    const { page, timeline } = await openDay(user);
    await timeline.entry("Sleep").waitFor();
    const dialog = await timeline.fillAdd("Cooking", "03:00:00", "03:45:00");
    expect(await dialog.getByTestId("add-entry-overlap").textContent()).toBe(
      "This will shorten Sleep to 00:00–03:00 and start Running at 03:45.",
    );
    // Cancelled, nothing changes.
    await dialog.getByRole("button", { name: "Cancel" }).click();
    await dialog.waitFor({ state: "detached" });
    expect(await stored(user)).toEqual(before);

    const again = await timeline.fillAdd("Cooking", "03:00:00", "03:45:00");
    await again.getByTestId("add-entry-overlap").waitFor();
    await again.getByRole("button", { name: "Add Entry" }).click();
    await again.waitFor({ state: "detached" });
    const shown = toast(page, "Cooking added, Sleep shortened, Running moved");
    await shown.waitFor();
    await eventually(
      async () => (await stored(user)).map((e) => e.slice(1)),
      [
        ["Sleep", "00:00:00", "03:00:00"],
        ["Cooking", "03:00:00", "03:45:00"],
        ["Running", "03:45:00", "04:10:00"],
      ],
    );
    await shown.getByRole("button", { name: "Undo" }).click();
    await eventually(() => stored(user), before);
    await eventually(() => timeline.names(), ["Running", "Sleep"]);
  });
});
