// A boundary drag the real service refuses: the timeline goes back to the service's day and says
// why, where the boundary was let go.
import { mkdirSync } from "node:fs";
import path from "node:path";
import { describe, expect, it } from "vitest";
import { seriousAxeViolations } from "./harness/axe";
import { openSignedIn } from "./harness/browser";
import { useSuite } from "./harness/fixture";
import { TimelinePage } from "./pages/TimelinePage";

const suite = useSuite();
const shotsDir = path.resolve("build/shots");

// Browser and account both count in UTC, so "yesterday" is the UTC calendar day before today.
const day = new Date(Date.now() - 86_400_000).toISOString().slice(0, 10);
const at = (time: string) => `${day}T${time}.000Z`;

describe("a refused boundary drag", () => {
  it.each(["light", "dark"] as const)("restores the service's day and shows its reason (%s)", async (theme) => {
    const user = await suite.api.createUser();
    const call = (method: string, path: string, body?: unknown) => suite.api.call(user.access, method, path, body);
    const work = await suite.api.createActivity(user.access, "Work");
    const read = await suite.api.createActivity(user.access, "Read");
    const { entry } = await call("POST", "time-tracking/create-entry/", {
      activity_id: work,
      start_time: at("10:00:00"),
      end_time: at("10:30:00"),
    });
    await call("POST", "time-tracking/create-entry/", {
      activity_id: read,
      start_time: at("12:00:00"),
      end_time: at("13:00:00"),
    });

    const page = await suite.page({ colorScheme: theme });
    await page.addInitScript((t) => localStorage.setItem("theme", t), theme);
    await openSignedIn(page, user, `/history?date=${day}`);
    const timeline = new TimelinePage(page);
    await timeline.entry("Work").waitFor();
    const total = page.getByTestId("timeline-total");
    expect(await total.textContent()).toBe("1h 30m");

    // Hold the end of Work 30 px lower: its 90 px block is half an hour, so the end reads 10:20.
    const handle = (await page.getByRole("slider", { name: "Move the end of Work" }).boundingBox())!;
    const x = handle.x + handle.width / 2;
    const y = handle.y + handle.height / 2;
    await page.mouse.move(x, y);
    await page.mouse.down();
    await page.mouse.move(x, y + 30, { steps: 6 });
    const bar = page.locator('[data-slot="magnifier-boundary"]');
    await page.waitForFunction(() =>
      document.querySelector('[data-slot="magnifier-boundary"]')?.textContent?.startsWith("10:20:00"),
    );
    expect(await bar.textContent()).toBe("10:20:00 AM");

    // Meanwhile another device moves Work's start past that end, and this page hears of it.
    const heard = page.waitForResponse((r) => r.url().includes(`/entries/by-date/?date=${day}`) && r.ok());
    await call("POST", "time-tracking/adjust-boundary/", {
      entry_id: entry.id,
      boundary: "start",
      new_time: at("10:25:00"),
      selected_date: day,
    });
    await heard;

    // Letting go asks for an end before the start, which the service refuses.
    const refused = page.waitForResponse((r) => r.url().includes("/time-tracking/adjust-boundary/"));
    await page.mouse.up();
    const answer = await refused;
    expect(answer.status()).toBe(400);
    const reason = JSON.parse(await answer.text()).detail as string;

    const alert = page.locator('[data-slot="boundary-refusal"]');
    await alert.waitFor();
    expect(await alert.textContent()).toBe(reason);
    const box = (await alert.boundingBox())!;
    // Beside the point where the handle was let go.
    expect(Math.abs(box.y + box.height / 2 - (y + 30))).toBeLessThan(30);
    expect(box.x - x).toBeGreaterThan(0);
    expect(box.x - x).toBeLessThan(120);

    // The day is the service's again: Work 10:25–10:30 beside Read's hour.
    await page.waitForFunction(
      () =>
        document
          .querySelector('[data-slot="timeline-entry"][data-activity-name="Work"]')
          ?.getAttribute("data-duration-seconds") === "300",
    );
    expect(await total.textContent()).toBe("1h 5m");
    expect(await timeline.entry("Work").textContent()).toContain("10:25:00 AM - 10:30:00 AM");
    expect(await seriousAxeViolations(page)).toEqual([]);
    mkdirSync(shotsDir, { recursive: true });
    await page.screenshot({ path: path.join(shotsDir, `timeline-refusal-${theme}.png`) });

    await alert.getByRole("button", { name: "Dismiss" }).click();
    await alert.waitFor({ state: "detached" });
  });
});
