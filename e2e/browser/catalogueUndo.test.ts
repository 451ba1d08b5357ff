// Taking back deletions from the catalogue, against the real service: an activity deleted with
// its time comes back from the toast's "Undo" with its id, share, goal, tile and entries, and a
// second browser follows both steps live; an area comes back with Ctrl+Z and goes again with
// Ctrl+Shift+Z.
import { describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { liveChannelAnswered, openSignedIn } from "./harness/browser";
import { eventually } from "./harness/eventually";
import { useSuite } from "./harness/fixture";
import { ActivitiesSettingsPage, AreasSettingsPage } from "./pages/CataloguePages";
import { TrackPage } from "./pages/TrackPage";

const suite = useSuite();

type User = Awaited<ReturnType<typeof suite.api.createUser>>;
interface Entry {
  id: number;
  activity_id: number;
  start_time: string;
  end_time: string | null;
}

// A fixed past day: nothing here depends on today.
const day = "2025-03-10";
const at = (time: string) => `${day}T${time}.000Z`;
const size = { width: 1280, height: 900 };

function call(user: User, method: string, path: string, body?: unknown) {
  return suite.api.call(user.access, method, path, body);
}

const toast = (page: Page, text: string) =>
  page.locator('[data-slot="toaster"] [role="alert"]').filter({ hasText: text });

/** What undo must give back, as the service answers it: the record, its tile and its entries. */
async function stored(user: User, id: number) {
  const activities = (await call(user, "GET", "activities/")) as Record<string, unknown>[];
  const tiles = (await call(user, "GET", "tile-positions/")) as { activityId: number }[];
  const entries = (await call(user, "GET", `time-tracking/entries/by-date/?date=${day}`)) as Entry[];
  const record = activities.find((a) => a.id === id);
  return {
    activity: record
      ? [record.id, record.name, record.parent_id, record.order, record.trackable, record.assignments, record.goal]
      : null,
    tile: tiles.find((t) => t.activityId === id) ?? null,
    entries: entries
      .filter((e) => e.activity_id === id)
      .map((e) => [e.id, e.start_time, e.end_time])
      .sort((a, b) => String(a[1]).localeCompare(String(b[1]))),
  };
}

describe("undoing a deletion from the catalogue", () => {
  it("brings an activity deleted with its time back from the toast, with its tile and entries, in every browser", async () => {
    const user = await suite.api.createUser();
    const mind = (await call(user, "POST", "areas/", { name: "Mind", color: "#6366f1" })) as { id: number };
    const chess = await suite.api.createActivity(user.access, "Chess", {
      assignments: [{ area_id: mind.id, percentage: 100 }],
      goal: { goalType: "minimum", periodType: "daily", targetMinutes: 30 },
    });
    const piano = await suite.api.createActivity(user.access, "Piano");
    await call(user, "POST", "tile-positions/save/", {
      positions: [
        { activityId: piano, col: 0, row: 0 },
        { activityId: chess, col: 5, row: 1 },
      ],
    });
    for (const [start, end] of [
      ["09:00:00", "10:00:00"],
      ["14:00:00", "14:45:00"],
    ])
      await call(user, "POST", "time-tracking/create-entry/", {
        activity_id: chess,
        start_time: at(start),
        end_time: at(end),
      });
    const before = await stored(user, chess);
    expect(before.entries).toHaveLength(2);

    // Another browser shows the board and follows the changes live.
    const other = await suite.page(size);
    const live = liveChannelAnswered(other);
    await openSignedIn(other, user, "/track");
    const board = new TrackPage(other);
    await board.tile("Chess").waitFor();
    await live;
    const placed = await board.tileCentre("Chess");

    const page = await suite.page(size);
    await openSignedIn(page, user, "/settings/activities");
    const activities = new ActivitiesSettingsPage(page);
    await activities.row("Chess").waitFor();
    await activities.rowOption("Chess", "Delete");
    const dialog = page.getByTestId("delete-activity-dialog");
    await dialog.getByRole("button", { name: "Delete", exact: true }).click();
    await dialog.getByText('Activity "Chess" has 2 time entries.').waitFor();
    await dialog.getByRole("button", { name: "Remove activity & time" }).click();
    const shown = toast(page, "Activity deleted");
    await shown.waitFor();
    await activities.row("Chess").waitFor({ state: "detached" });
    await board.tile("Chess").waitFor({ state: "detached" });
    expect(await stored(user, chess)).toEqual({ activity: null, tile: null, entries: [] });

    await shown.getByRole("button", { name: "Undo" }).click();
    await eventually(() => stored(user, chess), before);
    await toast(page, "Undone: Chess deleted").waitFor();
    await activities.row("Chess").waitFor();
    await board.tile("Chess").waitFor();
    await eventually(() => board.tileCentre("Chess"), placed);
  });

  it("brings a deleted area back with Ctrl+Z under its own id, and Ctrl+Shift+Z deletes it again", async () => {
    const user = await suite.api.createUser();
    for (const name of ["Sleep", "Spare", "Work"]) await call(user, "POST", "areas/", { name, color: "#22c55e" });
    const listed = async () =>
      ((await call(user, "GET", "areas/")) as { id: number; name: string }[]).map((a) => [a.id, a.name]);
    const before = await listed();

    const page = await suite.page(size);
    await openSignedIn(page, user, "/settings/areas");
    const areas = new AreasSettingsPage(page);
    await areas.card("Spare").waitFor();
    await areas.card("Spare").getByRole("button", { name: "Delete Spare" }).click();
    const dialog = page.getByTestId("delete-area-dialog");
    await dialog.getByRole("button", { name: "Delete Area" }).click();
    await dialog.waitFor({ state: "detached" });
    await toast(page, "Area deleted").getByRole("button", { name: "Undo" }).waitFor();
    await areas.card("Spare").waitFor({ state: "detached" });

    await page.keyboard.press("Control+z");
    await eventually(() => listed(), before);
    await eventually(() => areas.names(), ["Sleep", "Spare", "Work"]);
    await toast(page, "Undone: Spare deleted").waitFor();

    await page.keyboard.press("Control+Shift+z");
    await eventually(() => areas.names(), ["Sleep", "Work"]);
    expect(await listed()).toEqual([before[0], before[2]]);
  });
});
