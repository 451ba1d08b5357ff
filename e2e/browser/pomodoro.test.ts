// The pomodoro against the real service: a session that steers tracking, a second window of the
// same user that follows it, and the settings page's range checks.
import { mkdirSync } from "node:fs";
import { describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { seriousAxeViolations } from "./harness/axe";
import { openSignedIn, settled } from "./harness/browser";
import { shotsDir as shotsFolder } from "./harness/shots";
import { useSuite } from "./harness/fixture";
import { PomodoroSettingsPage, PomodoroTimer } from "./pages/PomodoroTimer";

const suite = useSuite();
const shotsDir = shotsFolder("pomodoro");

type User = Awaited<ReturnType<typeof suite.api.createUser>>;

async function currentActivityId(user: User): Promise<number | null> {
  const entry = await suite.api.call(user.access, "GET", "time-tracking/current/");
  return entry && entry.is_active ? (entry.activity_id as number) : null;
}

async function eventually<T>(read: () => Promise<T>, expected: T, timeoutMs = 10_000): Promise<void> {
  const deadline = Date.now() + timeoutMs;
  let last = await read();
  while (last !== expected && Date.now() < deadline) {
    await new Promise((r) => setTimeout(r, 200));
    last = await read();
  }
  expect(last).toBe(expected);
}

/** Screenshots in both themes, checking the pomodoro's own part (`scope`) with axe in each. */
async function shot(page: Page, name: string, scope = "[data-slot=pomodoro-overlay]") {
  mkdirSync(shotsDir, { recursive: true });
  for (const theme of ["light", "dark"] as const) {
    await page.emulateMedia({ colorScheme: theme });
    await page.evaluate((t) => {
      localStorage.setItem("theme", t);
      document.documentElement.classList.remove("light", "dark");
      document.documentElement.classList.add(t);
    }, theme);
    await settled(page);
    const violations = await seriousAxeViolations(page, scope);
    expect(JSON.stringify(violations), `${name} in ${theme}`).toBe("[]");
    await page.screenshot({ path: `${shotsDir}/${name}-${theme}.png` });
  }
}

async function enablePomodoro(user: User, focusMinutes = 1) {
  const profile = await suite.api.call(user.access, "PATCH", "auth/profile/", {
    pomodoro_enabled: true,
    pomodoro_focus_duration: focusMinutes,
    pomodoro_short_break_duration: 1,
    pomodoro_prompt_activity_switch: true,
    pomodoro_auto_switch_mode: true,
  });
  user.user = profile.user;
}

describe("pomodoro", () => {
  it(
    "runs a session that switches tracking at the phase change, followed by a second window",
    { timeout: 240_000 },
    async () => {
      const user = await suite.api.createUser();
      const work = await suite.api.createActivity(user.access, "Deep Work", { icon: "💻" });
      const tea = await suite.api.createActivity(user.access, "Tea Break", { icon: "🍵" });
      await enablePomodoro(user);
      await suite.api.call(user.access, "POST", "time-tracking/start/", { activity_id: work });

      // A second window of the same user follows the session through the service.
      const other = await suite.page();
      other.setDefaultTimeout(30_000); // the machine may be busy
      await openSignedIn(other, user, "/track");
      const follower = new PomodoroTimer(other);

      const page = await suite.page();
      page.setDefaultTimeout(30_000);
      await openSignedIn(page, user, "/track");
      const timer = new PomodoroTimer(page);
      await timer.openFromSidebar();
      expect(await timer.time.textContent()).toBe("01:00");
      await timer.start();
      expect(await timer.rootFlag()).toBe("true");
      await follower.waitForScreen("timer", "focus");

      // The shortest focus the profile allows is one minute; the prompt comes when it runs out.
      await timer.waitForScreen("prompt", undefined, 90_000);
      await timer.overlay.getByText("Switching to Short Break").waitFor();
      await timer.pickInPrompt("Tea Break");
      await timer.waitForScreen("timer", "short_break");
      await eventually(() => currentActivityId(user), tea);
      await follower.waitForScreen("timer", "short_break");

      await timer.press("Pause");
      await follower.overlay.getByText("Paused").waitFor();
      await timer.press("Stop");
      await timer.press("Stop session");
      await timer.waitHidden();
      await follower.waitHidden();
      expect(await other.evaluate(() => localStorage.getItem("pomodoro_state"))).toBeNull();
    },
  );

  it(
    "shows the Ready, timer and prompt screens and the minimised bar in both themes",
    { timeout: 180_000 },
    async () => {
      const user = await suite.api.createUser();
      const work = await suite.api.createActivity(user.access, "Deep Work", { icon: "💻" });
      await suite.api.createActivity(user.access, "Tea Break", { icon: "🍵" });
      await enablePomodoro(user, 25);
      await suite.api.call(user.access, "POST", "time-tracking/start/", { activity_id: work });
      const page = await suite.page();
      page.setDefaultTimeout(30_000);
      await openSignedIn(page, user, "/track");
      const timer = new PomodoroTimer(page);
      await timer.openFromSidebar();
      await timer.overlay.getByText("Deep Work").waitFor();
      await shot(page, "ready");

      await timer.start();
      await timer.overlay.getByText("Session 1 of 4").waitFor();
      await shot(page, "timer");

      await timer.press("Minimize");
      await timer.waitHidden();
      expect(await timer.rootFlag()).toBeNull();
      const bar = page.locator("[data-slot=pomodoro-mini-bar]");
      await bar.waitFor();
      await shot(page, "bar", "[data-slot=pomodoro-mini-bar]");
      await bar.locator("button[title='Open Pomodoro timer']").click();

      await timer.press("Skip to next");
      await timer.waitForScreen("prompt");
      await timer.overlay.getByText("Switching to Short Break").waitFor();
      await shot(page, "prompt");
      await timer.overlay.getByRole("button", { name: "Close" }).click();
      await timer.waitForScreen("timer", "focus");
    },
  );

  it("checks the range of a number field when it is left and saves one valid value", async () => {
    const user = await suite.api.createUser();
    await suite.api.call(user.access, "PATCH", "auth/profile/", {
      pomodoro_enabled: true,
      pomodoro_focus_duration: 25,
    });
    const page = await suite.page();
    const patches: string[] = [];
    page.on("request", (r) => {
      if (r.method() === "PATCH" && r.url().includes("/auth/profile/")) patches.push(r.postData() ?? "");
    });
    await openSignedIn(
      page,
      { ...user, user: { ...user.user, pomodoro_enabled: true, pomodoro_focus_duration: 25 } },
      "/settings/pomodoro",
    );
    const settings = new PomodoroSettingsPage(page);
    const focus = settings.field("Focus (min)");
    await focus.waitFor();
    for (const text of ["0", "121", "abc"]) {
      await settings.typeAndLeave("Focus (min)", text);
      expect(await focus.inputValue()).toBe("25");
    }
    expect(patches).toEqual([]);

    await focus.fill("45");
    await focus.press("Enter");
    await eventually(
      async () => (await suite.api.call(user.access, "GET", "auth/profile/")).user.pomodoro_focus_duration,
      45,
    );
    expect(patches).toEqual([JSON.stringify({ pomodoro_focus_duration: 45 })]);

    // Turning automatic switching off reveals the two extra-time fields.
    await expect(settings.field("Extra focus (min)").count()).resolves.toBe(0);
    await page.getByLabel("Automatically switch between focus and break").uncheck();
    await settings.field("Extra focus (min)").waitFor();
    await settings.field("Extra break (min)").waitFor();
    const sounds = await page.getByLabel("Focus ended").locator("option").allTextContents();
    expect(sounds).toHaveLength(10);
    expect(sounds[0]).toBe("Beep (default)");
    for (const theme of ["light", "dark"] as const) {
      await page.emulateMedia({ colorScheme: theme });
      await page.evaluate((t) => document.documentElement.classList.toggle("dark", t === "dark"), theme);
      expect(await seriousAxeViolations(page, "[data-slot=pomodoro-settings]"), theme).toEqual([]);
    }
  });
});
