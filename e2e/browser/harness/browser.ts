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
}

/** A fresh context (own storage) and page at the given origin, with console errors collected. */
export async function newPage(
  browser: Browser,
  origin: string,
  options: PageOptions = {},
): Promise<{ context: BrowserContext; page: Page; consoleErrors: string[] }> {
  const context = await browser.newContext({
    baseURL: origin,
    viewport: { width: options.width ?? 1280, height: options.height ?? 800 },
    colorScheme: options.colorScheme ?? "light",
    timezoneId: "UTC",
    locale: "en-US",
  });
  context.setDefaultTimeout(10_000);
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
