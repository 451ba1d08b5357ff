// The settings frame, the "Other" and "Help & About" pages, and the developer settings. Elsewhere
// the suite points the page at the service through developer mode; the flows here that need it
// off, or change it, load the UI from the service itself, as the web host serves it.
import { describe, expect, it } from "vitest";
import { openSignedIn } from "./harness/browser";
import { useSuite } from "./harness/fixture";
import { SettingsPage } from "./pages/SettingsPage";

const suite = useSuite();
const UNLOCK_CODE = process.env.VITE_DEV_UNLOCK_CODE ?? "2468";

describe("settings", () => {
  it("shows tabs on wide windows and a list on narrow ones", async () => {
    const user = await suite.api.createUser();
    const wide = await suite.page({ width: 1024, webHost: true });
    await openSignedIn(wide, user, "/settings");
    await wide.waitForURL("**/settings/activities");
    await wide.getByTestId("tab-activities").waitFor();
    const ids = await wide
      .locator("[data-testid^=tab-]")
      .evaluateAll((tabs) => tabs.map((t) => t.getAttribute("data-testid")));
    expect(ids).toEqual([
      "tab-activities",
      "tab-areas",
      "tab-pomodoro",
      "tab-general",
      "tab-data",
      "tab-downloads",
      "tab-help",
    ]);
    const settings = new SettingsPage(wide);
    await settings.openTab("downloads");
    await wide.getByText("Get the Linux app").waitFor();
    await settings.openTab("help");
    await wide.getByText("Contact support").waitFor();

    const narrow = await suite.page({ width: 800 });
    await openSignedIn(narrow, user, "/settings");
    await narrow.getByTestId("settings-index-general").click();
    await narrow.waitForURL("**/settings/general");
    // The index stays on screen until the page's chunk has loaded.
    await narrow.getByTestId("page-title").filter({ hasText: "Other" }).waitFor();
    await narrow.getByTestId("settings-back").click();
    await narrow.waitForURL((url) => url.pathname === "/settings");
  });

  it("switches to the dark theme at once and keeps it after a reload", async () => {
    const user = await suite.api.createUser();
    const page = await suite.page();
    await openSignedIn(page, user, "/settings/general");
    await page.getByTestId("theme-dark").click();
    expect(await page.evaluate(() => document.documentElement.classList.contains("dark"))).toBe(true);
    await page.reload();
    await page.getByTestId("theme-dark").waitFor();
    expect(await page.evaluate(() => document.documentElement.classList.contains("dark"))).toBe(true);
    await page.getByTestId("battery-saver").check();
    expect(await page.evaluate(() => document.documentElement.classList.contains("reduced-animations"))).toBe(true);
    expect(await page.evaluate(() => localStorage.getItem("reduced-animations"))).toBe("true");
  });

  it("unlocks developer mode only with seven quick taps and the right code", async () => {
    const user = await suite.api.createUser();
    const page = await suite.page({ webHost: true });
    // The page runs on a clock the test moves: the pauses between tap series are jumps, not waits.
    await page.clock.install();
    await openSignedIn(page, user, "/settings/help");
    const settings = new SettingsPage(page);

    await settings.tapVersion(6);
    await page.clock.fastForward(1_700);
    await settings.tapVersion(1);
    expect(await page.getByTestId("unlock-dialog").count()).toBe(0);

    await page.clock.fastForward(1_600);
    await settings.unlockDeveloperMode("0000");
    await page.getByText("Incorrect code").waitFor();
    expect(await page.getByTestId("tab-developer").count()).toBe(0);

    await page.clock.fastForward(1_600);
    await settings.unlockDeveloperMode(UNLOCK_CODE);
    await page.waitForURL("**/settings/developer");
    await page.getByText("Developer mode enabled").waitFor();
    await page.getByTestId("tab-developer").waitFor();
  });

  it("overrides the endpoint and forces offline from the developer page", async () => {
    const user = await suite.api.createUser();
    const page = await suite.page({ webHost: true });
    await page.goto("/verify-email");
    await page.evaluate(() => localStorage.setItem("qz_dev_mode", "true"));
    await openSignedIn(page, user, "/settings/developer");

    await page.getByTestId("endpoint-manual").click();
    // The same service under another name, so the app keeps working through the override.
    const other = suite.server.origin.replace("127.0.0.1", "localhost") + "/api/";
    await page.getByTestId("endpoint-input").fill(`  ${other}  `);
    await page.getByTestId("endpoint-save").click();
    await page.getByText("API override saved — reload the app to apply").waitFor();
    expect(await page.evaluate(() => localStorage.getItem("qz_dev_api_url"))).toBe(other);
    await page.reload();
    // A stored override equal to neither preset opens in manual mode.
    expect(await page.getByTestId("endpoint-input").inputValue()).toBe(other);
    expect(await page.getByTestId("endpoint-active").textContent()).toBe(other);

    const history = page.getByRole("link", { name: "History" });
    expect(await history.getAttribute("data-offline")).toBeNull();
    await page.getByTestId("force-offline-switch").click();
    await page.locator('a[aria-label="History"][data-offline="true"]').waitFor();
    await page.locator('a[aria-label="Statistics"][data-offline="true"]').waitFor();
    expect(await page.getByTestId("queue-summary").textContent()).toContain("offline");

    await page.getByTestId("disable-dev-mode").click();
    await page.waitForURL((url) => url.pathname.startsWith("/settings") && !url.pathname.includes("developer"));
    expect(
      await page.evaluate(() => [localStorage.getItem("qz_dev_mode"), localStorage.getItem("qz_dev_api_url")]),
    ).toEqual([null, null]);
    await page.locator('a[aria-label="History"]:not([data-offline])').waitFor();
  });

  it("lists the offline queue and wipes the device's offline data", async () => {
    const user = await suite.api.createUser();
    const page = await suite.page();
    await page.goto("/verify-email");
    await page.evaluate(() => localStorage.setItem("qz_dev_mode", "true"));
    await openSignedIn(page, user, "/settings/developer");
    await page.getByText("0 pending · 0 total · online").waitFor();

    // Two journal entries and a mirrored running entry, as offline tracking would leave them.
    await page.evaluate(async (userId) => {
      const db = await new Promise<IDBDatabase>((resolve, reject) => {
        const open = indexedDB.open("qz-offline", 1);
        open.onsuccess = () => resolve(open.result);
        open.onerror = () => reject(open.error);
      });
      const put = (store: string, value: unknown) =>
        new Promise<void>((resolve, reject) => {
          const tx = db.transaction(store, "readwrite");
          tx.objectStore(store).put(value);
          tx.oncomplete = () => resolve();
          tx.onerror = () => reject(tx.error);
        });
      const segment = (id: string, name: string, start: string, end: string | null) => ({
        client_id: id,
        user_id: userId,
        activity_scoped_id: 1,
        activity_snapshot: { name, icon: null, icon_color: null },
        start_time: start,
        end_time: end,
        status: "pending",
        server_id: null,
        origin: "local",
      });
      await put("segments", segment("b", "Walking", "2026-03-01T09:00:00.000Z", null));
      await put("segments", segment("a", "Reading", "2026-03-01T08:00:00.000Z", "2026-03-01T09:00:00.000Z"));
      await put("meta", { key: "activeSegment", value: { user_id: userId } });
      db.close();
    }, user.user.id as number);

    await page.getByRole("button", { name: "Refresh" }).click();
    await page.getByText("2 pending · 2 total · online").waitFor();
    const rows = await page.locator("li").allTextContents();
    expect(rows).toEqual([
      "Reading 2026-03-01 08:00:00 → 2026-03-01 09:00:00pending",
      "Walking 2026-03-01 09:00:00 → openpending",
    ]);

    const clearedAt = await page.evaluate(() => new Date().toISOString());
    await page.getByTestId("clear-local-data").click();
    await page.getByText("Local data cleared").waitFor();
    await page.getByRole("button", { name: "Refresh" }).click();
    await page.getByText("0 pending · 0 total · online").waitFor();
    const meta = await page.evaluate(
      () =>
        new Promise<{ key: string; saved_at?: string }[]>((resolve) => {
          const open = indexedDB.open("qz-offline", 1);
          open.onsuccess = () => {
            const request = open.result.transaction("meta").objectStore("meta").getAll();
            request.onsuccess = () =>
              resolve(
                (request.result as { key: string; value?: { saved_at?: string } }[]).map((r) => ({
                  key: r.key,
                  saved_at: r.value?.saved_at,
                })),
              );
          };
        }),
    );
    // Nothing from before the wipe is left. The page is still signed in, so a catalogue it loads
    // again afterwards may keep a fresh device copy.
    expect(meta.filter((r) => r.saved_at === undefined || r.saved_at < clearedAt)).toEqual([]);
  });
});
