// Launches Debian's Chromium through playwright-core, headless and usable as root.
import { chromium, type Browser, type BrowserContext, type Page } from "playwright-core";

export const CHROMIUM_ARGS = [
  "--no-sandbox",
  "--disable-gpu",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
  "--no-first-run",
];

export function launchBrowser(): Promise<Browser> {
  return chromium.launch({
    executablePath: process.env.CHROMIUM_PATH ?? "/usr/bin/chromium",
    headless: true,
    args: CHROMIUM_ARGS,
  });
}

export interface PageOptions {
  width?: number;
  height?: number;
  colorScheme?: "light" | "dark";
  /** The UI as the service itself serves it (same origin), instead of from its own origin. */
  webHost?: boolean;
}

/**
 * A fresh context (own storage) and page at the given origin, with console errors collected.
 * With `serviceApi`, the page's storage names that service the way the desktop tests point the
 * shell's page at theirs: developer mode with the endpoint override, set before the app starts.
 */
export async function newPage(
  browser: Browser,
  origin: string,
  options: PageOptions = {},
  serviceApi?: string,
): Promise<{ context: BrowserContext; page: Page; consoleErrors: string[] }> {
  const context = await browser.newContext({
    baseURL: origin,
    viewport: { width: options.width ?? 1280, height: options.height ?? 800 },
    colorScheme: options.colorScheme ?? "light",
    timezoneId: "UTC",
    locale: "en-US",
  });
  context.setDefaultTimeout(10_000);
  if (serviceApi) {
    await context.addInitScript(
      ({ uiOrigin, api }) => {
        if (window.location.origin !== uiOrigin || window.localStorage.getItem("qz_dev_api_url") !== null) return;
        window.localStorage.setItem("qz_dev_mode", "true");
        window.localStorage.setItem("qz_dev_api_url", api);
      },
      { uiOrigin: origin, api: serviceApi },
    );
  }
  const page = await context.newPage();
  const consoleErrors: string[] = [];
  page.on("console", (message) => {
    if (message.type() === "error") consoleErrors.push(message.text());
  });
  page.on("pageerror", (error) => consoleErrors.push(String(error)));
  return { context, page, consoleErrors };
}

/** Puts a session into local storage, as a previous sign-in would have, then opens `target`. */
export async function openSignedIn(
  page: Page,
  session: { access: string; refresh: string; user: Record<string, unknown> },
  target: string,
): Promise<void> {
  await page.goto("/verify-email");
  await page.evaluate((s) => {
    window.localStorage.setItem("access_token", s.access);
    window.localStorage.setItem("refresh_token", s.refresh);
    window.localStorage.setItem("user_data", JSON.stringify(s.user));
  }, session);
  await page.goto(target);
}

/**
 * Resolves once the page's live-updates channel has had an answer from the service; from then on
 * a change made elsewhere reaches the page. Call it before the page opens the channel.
 */
export function liveChannelAnswered(page: Page): Promise<void> {
  return new Promise((resolve) => {
    page.on("websocket", (socket) => {
      if (socket.url().includes("/ws/time-tracking/")) socket.once("framereceived", () => resolve());
    });
  });
}

/**
 * Stops the page's calendar clock at `instant` (timers keep running), so that what the page calls
 * "today" stays the day the test computed, even when the run crosses midnight.
 */
export async function pinPageClock(page: Page, instant: number): Promise<void> {
  await page.clock.setFixedTime(instant);
}

/**
 * Waits until the page is still: its requests have settled, its fonts are loaded and every
 * transition or animation that ends has ended (endless ones, such as a running pulse, are left).
 */
export async function settled(page: Page): Promise<void> {
  await page.waitForLoadState("networkidle");
  await page.evaluate(async () => {
    await document.fonts.ready;
    // Bounded: a page that starts a new transition on every frame is not waited for forever.
    for (let round = 0; round < 50; round++) {
      const ending = document.getAnimations().filter((a) => {
        const end = a.effect?.getComputedTiming().endTime;
        return a.playState === "running" && typeof end === "number" && Number.isFinite(end);
      });
      if (ending.length === 0) return;
      await Promise.all(ending.map((a) => a.finished.catch(() => undefined)));
      // One more frame: an ended transition may start the next one.
      await new Promise((r) => requestAnimationFrame(() => r(undefined)));
    }
  });
}
