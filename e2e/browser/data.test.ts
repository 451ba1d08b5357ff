// The Data page: an export saved through the browser's download, an import from a preview with a
// changed mapping, a bad file refused with its line, the import refused offline, keyboard and
// accessibility in both themes.
import { describe, expect, it } from "vitest";
import { readFile } from "node:fs/promises";
import type { Page } from "playwright-core";
import { seriousAxeViolations } from "./harness/axe";
import { openSignedIn } from "./harness/browser";
import { useSuite } from "./harness/fixture";

const suite = useSuite();

const TIMEW = [
  "[",
  '{"id":3,"start":"20240304T090000Z","end":"20240304T100000Z","tags":["focus"]},',
  '{"id":2,"start":"20240304T220000Z","end":"20240305T013000Z","tags":["sleep"]},',
  '{"id":1,"start":"20240305T090000Z","end":"20240305T093000Z","tags":["focus"]}',
  "]",
  "",
].join("\n");

async function chooseFile(page: Page, name: string, content: string): Promise<void> {
  await page.getByTestId("import-file").setInputFiles({
    name,
    mimeType: name.endsWith(".csv") ? "text/csv" : "application/json",
    buffer: Buffer.from(content),
  });
}

describe("data page", () => {
  it("exports a range and saves it through the browser's download", async () => {
    const user = await suite.api.createUser();
    const work = await suite.api.createActivity(user.access, "Deep work");
    await suite.api.call(user.access, "POST", "time-tracking/create-entry/", {
      activity_id: work,
      start_time: "2024-03-04T09:00:00.000Z",
      end_time: "2024-03-04T10:30:00.000Z",
    });
    const page = await suite.page();
    await openSignedIn(page, user, "/settings/data");
    await page.getByTestId("export-format").selectOption("csv");
    await page.getByTestId("export-range").selectOption("month");
    await page.getByTestId("export-date").fill("2024-03-15");
    const [download] = await Promise.all([page.waitForEvent("download"), page.getByTestId("export-start").click()]);
    expect(download.suggestedFilename()).toBe("orvella-2024-03-15-month.csv");
    const text = await readFile(await download.path(), "utf8");
    expect(text.split("\r\n")[1]).toMatch(/^[^,]+,Deep work,,2024-03-04,09:00:00,2024-03-04,10:30:00,01:30:00,/);
    await page.getByTestId("export-status").filter({ hasText: "Saved orvella-2024-03-15-month.csv" }).waitFor();
  });

  it("previews an import, takes a changed mapping and stores it once", async () => {
    const user = await suite.api.createUser();
    const mine = await suite.api.createActivity(user.access, "Concentration");
    const page = await suite.page();
    await openSignedIn(page, user, "/settings/data");
    await chooseFile(page, "timew.json", TIMEW);
    await page
      .getByTestId("import-summary")
      .filter({ hasText: "3 entries in the file" })
      .filter({ hasText: "3 will be added" })
      .waitFor();
    expect(await page.getByTestId("import-format").inputValue()).toBe("timewarrior");
    const focus = page.getByTestId("import-activity").filter({ hasText: "focus" });
    await focus.getByTestId("import-mapping").selectOption(String(mine));
    // The preview is asked again with the mapping; then the import uses it.
    await page.getByTestId("import-start").filter({ hasText: "Import 3 entries" }).click();
    await page.getByTestId("import-result").filter({ hasText: "Imported 3 entries and created 1 activity." }).waitFor();
    const activities = await suite.api.call(user.access, "GET", "activities/");
    expect(activities.map((a: { name: string }) => a.name).sort()).toEqual(["Concentration", "sleep"]);
    const day = await suite.api.call(user.access, "GET", "time-tracking/entries/by-date/?date=2024-03-04");
    expect(day.filter((e: { activity_id: number }) => e.activity_id === mine)).toHaveLength(1);

    // The same file again adds nothing: without the mapping, "focus" would be a new activity, but
    // its entries overlap the ones just stored.
    await chooseFile(page, "timew.json", TIMEW);
    await page
      .getByTestId("import-summary")
      .filter({ hasText: "0 will be added, 1 is already here, 2 overlap time already tracked" })
      .waitFor();
    expect(await page.getByTestId("import-start").isDisabled()).toBe(true);
  });

  it("names the line of a bad file and stores nothing", async () => {
    const user = await suite.api.createUser();
    const page = await suite.page();
    await openSignedIn(page, user, "/settings/data");
    const bad = TIMEW.replace('"end":"20240305T013000Z"', '"end":"20240304T210000Z"');
    await chooseFile(page, "timew.json", bad);
    await page.getByRole("alert").filter({ hasText: "Line 3: The end is before the start." }).waitFor();
    expect(await page.getByTestId("import-preview").count()).toBe(0);
    expect(await suite.api.call(user.access, "GET", "activities/")).toEqual([]);
  });

  it("refuses the import while offline", async () => {
    const user = await suite.api.createUser();
    const page = await suite.page();
    await openSignedIn(page, user, "/settings/data");
    await chooseFile(page, "timew.json", TIMEW);
    await page.getByTestId("import-preview").waitFor();
    await page.context().setOffline(true);
    await page.getByTestId("import-offline").waitFor();
    expect(await page.getByTestId("import-start").isDisabled()).toBe(true);
    await page.context().setOffline(false);
    await page.getByTestId("import-offline").waitFor({ state: "detached" });
    expect(await page.getByTestId("import-start").isDisabled()).toBe(false);
  });

  it.each(["light", "dark"] as const)("is usable by keyboard with no serious violation, %s theme", async (theme) => {
    const user = await suite.api.createUser();
    await suite.api.createActivity(user.access, "focus");
    await suite.api.call(user.access, "POST", "time-tracking/create-entry/", {
      activity_id: (await suite.api.call(user.access, "GET", "activities/"))[0].id,
      start_time: "2024-03-04T09:30:00.000Z",
      end_time: "2024-03-04T09:45:00.000Z",
    });
    const page = await suite.page({ colorScheme: theme });
    await openSignedIn(page, user, "/settings/data");
    await chooseFile(page, "timew.json", TIMEW);
    await page.getByTestId("import-overlaps").waitFor();
    const found = await seriousAxeViolations(page);
    expect(found.map((v) => `${v.impact} ${v.id} at ${v.targets.join(", ")}`)).toEqual([]);

    // From the format field, Tab reaches the range and then the export button, each with a ring.
    await page.getByTestId("export-format").focus();
    for (const next of ["export-range", "export-start"]) {
      await page.keyboard.press("Tab");
      const focused = page.getByTestId(next);
      expect(await focused.evaluate((el) => el === document.activeElement)).toBe(true);
      const ring = await focused.evaluate((el) => getComputedStyle(el).boxShadow);
      expect(ring).not.toBe("none");
    }
  });
});
