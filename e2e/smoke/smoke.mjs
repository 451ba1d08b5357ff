// Opens the production build in headless Chromium: a signed-out visitor lands on the sign-in
// route; with the real service, a signed-in user sees the frame with the sidebar (screenshot).
import { spawn } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { setTimeout as delay } from "node:timers/promises";
import { chromium } from "playwright-core";

const root = path.resolve(import.meta.dirname, "../..");
const serverBin = path.resolve(root, process.env.ORVELLA_SERVER_BIN ?? "build/bin/orvella-server");
const webRoot = path.resolve(root, "build/front");
// The default is under the checkout's build/; a relative SMOKE_SCREENSHOT is read from the checkout too.
const screenshot = path.resolve(root, process.env.SMOKE_SCREENSHOT ?? "build/smoke/foundation-frame.png");

// The page and the profile follow TZ (scripts/run-at.sh --tz), UTC by default as in make test.
const zone = validZone(process.env.TZ) ?? "UTC";

function validZone(name) {
  try {
    return name ? new Intl.DateTimeFormat("en-US", { timeZone: name }).resolvedOptions().timeZone : undefined;
  } catch {
    return undefined;
  }
}

const children = [];
process.on("exit", () => children.forEach((c) => c.kill("SIGKILL")));

function start(command, args, pattern, options = {}) {
  const child = spawn(command, args, { stdio: ["ignore", "pipe", "pipe"], ...options });
  children.push(child);
  return new Promise((resolve, reject) => {
    let out = "";
    const timer = setTimeout(() => reject(new Error(`${command} did not start:\n${out}`)), 30_000);
    const read = (chunk) => {
      out += chunk.toString();
      // Strips terminal colour codes, which are escape characters by definition.
      // eslint-disable-next-line no-control-regex
      const match = pattern.exec(out.replace(/\x1b\[[0-9;]*m/g, ""));
      if (match) {
        clearTimeout(timer);
        resolve(match[1].replace(/\/$/, ""));
      }
    };
    child.stdout.on("data", read);
    child.stderr.on("data", read);
    child.once("exit", (code) => {
      clearTimeout(timer);
      reject(new Error(`${command} exited with ${code}:\n${out}`));
    });
  });
}

function check(condition, message) {
  if (!condition) throw new Error(`smoke check failed: ${message}`);
  console.log(`ok - ${message}`);
}

async function signUp(origin) {
  const email = `smoke.${Date.now().toString(36)}@example.com`;
  const response = await fetch(`${origin}/api/auth/signup/`, {
    method: "POST",
    headers: { "Content-Type": "application/json", "X-Client-Type": "web", "X-Client-Version": "2.1.0" },
    body: JSON.stringify({
      email,
      password: "correct-horse-1",
      password_confirm: "correct-horse-1",
      turnstile_token: "local-stand-in",
      timezone: zone,
      registration_source: "web",
    }),
  });
  const body = await response.json();
  if (!response.ok) throw new Error(`sign-up failed: ${response.status} ${JSON.stringify(body)}`);
  return body;
}

async function api(origin, token, method, apiPath, body) {
  const response = await fetch(`${origin}/api/${apiPath}`, {
    method,
    headers: {
      "Content-Type": "application/json",
      Authorization: `Bearer ${token}`,
      "X-Client-Type": "web",
      "X-Client-Version": "2.1.0",
    },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  if (!response.ok) throw new Error(`${method} ${apiPath}: ${response.status} ${await response.text()}`);
  const text = await response.text();
  return text ? JSON.parse(text) : null;
}

/**
 * Waits until the service says whether an entry runs. A tile changes at once while its request
 * is still on the way, so the next step that the service must see waits for this instead.
 */
async function untilService(origin, token, runs, what) {
  for (const end = Date.now() + 15_000; Date.now() < end; await delay(100)) {
    const entry = await api(origin, token, "GET", "time-tracking/current/");
    if (Boolean(entry?.is_active) === runs) return;
  }
  throw new Error(`smoke check failed: ${what}`);
}

async function firstActivityId(origin, token) {
  const list = await api(origin, token, "GET", "activities/");
  return list[0].id;
}

/** Creates an activity through the service; false when the service cannot yet. */
async function createActivity(origin, token, name) {
  const response = await fetch(`${origin}/api/activities/`, {
    method: "POST",
    headers: {
      "Content-Type": "application/json",
      Authorization: `Bearer ${token}`,
      "X-Client-Type": "web",
      "X-Client-Version": "2.1.0",
    },
    body: JSON.stringify({
      name,
      icon: null,
      icon_color: null,
      parent_id: null,
      trackable: true,
      assignments: [],
      goal: null,
    }),
  });
  if (!response.ok) console.log(`# activities not available from the service yet (${response.status})`);
  return response.ok;
}

async function main() {
  if (!existsSync(path.join(webRoot, "index.html"))) throw new Error("build/front is missing: run `npx vite build`");
  const withService = existsSync(serverBin);
  let origin;
  let dataDir;
  if (withService) {
    dataDir = mkdtempSync(path.join(tmpdir(), "orvella-smoke-"));
    origin = await start(
      serverBin,
      ["--host", "127.0.0.1", "--port", "0", "--dev", "--web-root", webRoot, "--data-dir", dataDir],
      /listening on (http:\/\/\S+)/,
    );
  } else {
    console.log("# no service binary: serving the build with vite preview (signed-out checks only)");
    origin = await start(
      process.execPath,
      [
        path.join(root, "node_modules/vite/bin/vite.js"),
        "preview",
        "--host",
        "127.0.0.1",
        "--port",
        "0",
        "--strictPort",
        "false",
      ],
      /Local:\s+(http:\/\/\S+)/,
      { cwd: root },
    );
  }

  const browser = await chromium.launch({
    executablePath: process.env.CHROMIUM_PATH ?? "/usr/bin/chromium",
    headless: true,
    args: [
      "--no-sandbox",
      "--disable-gpu",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
      "--no-first-run",
    ],
  });
  try {
    const context = await browser.newContext({
      viewport: { width: 1280, height: 800 },
      timezoneId: zone,
      locale: "en-US",
    });
    const page = await context.newPage();
    const errors = [];
    page.on("pageerror", (error) => errors.push(String(error)));
    page.on("console", (message) => {
      if (message.type() === "error") console.log(`# console: ${message.text()}`);
    });

    await page.goto(`${origin}/`);
    await page.waitForURL(/\/signin$/, { timeout: 15_000 });
    check(true, "a signed-out visitor of / lands on /signin");
    await page.goto(`${origin}/statistics`);
    await page.waitForURL(/\/signup$/, { timeout: 15_000 });
    check(true, "a signed-out visitor of /statistics is sent to /signup");
    await page.goto(`${origin}/nowhere`);
    await page.getByText("404: This page could not be found.").waitFor({ timeout: 15_000 });
    check(true, "unknown paths show the not-found text");

    if (withService) {
      const auth = await signUp(origin);
      await page.goto(`${origin}/signin`);
      await page.evaluate((a) => {
        localStorage.setItem("access_token", a.tokens.access);
        localStorage.setItem("refresh_token", a.tokens.refresh);
        localStorage.setItem("user_data", JSON.stringify(a.user));
      }, auth);
      await page.goto(`${origin}/`);
      await page.waitForURL(/\/track$/, { timeout: 15_000 });
      await page.locator('[data-slot="desktop-sidebar"]').waitFor({ timeout: 15_000 });
      for (const label of ["Track", "History", "Statistics", "Settings", "Profile"]) {
        await page.getByRole("link", { name: label }).waitFor({ timeout: 15_000 });
        check(true, `sidebar entry ${label} is shown`);
      }
      await page.getByRole("link", { name: "Statistics" }).click();
      await page.waitForURL(/\/statistics$/);
      // The statistics page is a lazily loaded chunk: the sidebar marks it only once the route has switched.
      check(
        await page
          .getByRole("link", { name: "Statistics" })
          .and(page.locator('[aria-current="page"]'))
          .waitFor({ timeout: 15_000 })
          .then(
            () => true,
            () => false,
          ),
        "the Statistics entry is active on /statistics",
      );
      await page.getByRole("link", { name: "Track" }).click();
      await page.waitForURL(/\/track$/);
      const token = auth.tokens.access;
      const tile = page.getByRole("button", { name: /^Deep work(,|$)/ });
      const dot = page.locator('[data-slot="running-dot"]');
      if (await createActivity(origin, token, "Deep work")) {
        await page.reload();
        await tile.click();
        await dot.waitFor({ timeout: 15_000 });
        check(true, "starting an activity shows the running dot in the sidebar");
        await untilService(origin, token, true, "the start reaches the service");
        await page.waitForFunction(
          () => {
            const time =
              document.querySelector(
                '[data-slot="activity-tile-cell"]:has([data-active="true"]) [data-slot="tile-time"]',
              )?.textContent ?? "";
            return time !== "" && !/^0:00:0[01]$/.test(time);
          },
          null,
          { timeout: 15_000 },
        );
        check(true, "the running time advances");
        await tile.click();
        await dot.waitFor({ state: "detached", timeout: 15_000 });
        check(true, "stopping removes the running dot");
        // The start below must come after the page's own stop, or the service stops it.
        await untilService(origin, token, false, "the stop reaches the service");
        // Nothing runs now, so no poll is active: only the live channel can bring this start in.
        const activityId = await firstActivityId(origin, token);
        await api(origin, token, "POST", "time-tracking/start/", { activity_id: activityId });
        await dot.waitFor({ timeout: 15_000 });
        check(true, "a start made elsewhere arrives over the live channel");

        await tile.click();
        await dot.waitFor({ state: "detached", timeout: 15_000 });
        // Going offline before the stop has left would keep it on the device instead.
        await untilService(origin, token, false, "the stop reaches the service");
        await context.setOffline(true);
        await page
          .getByText("Offline — tracking is saved on this device and will sync when you’re back online.")
          .waitFor();
        await page
          .getByRole("link", { name: "History" })
          .and(page.locator('[data-offline="true"]'))
          .waitFor({ timeout: 15_000 });
        check(true, "offline dims History");
        await tile.click();
        await page.getByText("Offline — 1 change saved on this device, will sync when you’re back online.").waitFor();
        check(true, "an offline start is kept on the device");
        await context.setOffline(false);
        await untilService(origin, token, true, "back online the offline start reaches the service");
        check(true, "back online the offline start reaches the service");
        await tile.click();
        await dot.waitFor({ state: "detached", timeout: 15_000 });
        await untilService(origin, token, false, "the stop reaches the service");
        await tile.click();
        await dot.waitFor({ timeout: 15_000 });
        // Signing out below must not overtake this start.
        await untilService(origin, token, true, "the start reaches the service");
      }
      await page.mouse.move(640, 400);
      mkdirSync(path.dirname(screenshot), { recursive: true });
      await page.screenshot({ path: screenshot });
      console.log(`# screenshot: ${screenshot}`);
      await page.getByRole("button", { name: "Sign Out" }).click();
      await page.waitForURL(/\/signin$/, { timeout: 15_000 });
      check(true, "signing out leaves the frame for /signin");
    }
    check(errors.length === 0, `no uncaught page errors${errors.length ? `: ${errors.join("; ")}` : ""}`);
  } catch (error) {
    const failure = path.join(path.dirname(screenshot), "smoke-failure.png");
    mkdirSync(path.dirname(failure), { recursive: true });
    await browser
      .contexts()[0]
      ?.pages()[0]
      ?.screenshot({ path: failure })
      .catch(() => undefined);
    console.error(`# failure screenshot: ${failure}`);
    throw error;
  } finally {
    await browser.close();
    if (dataDir) rmSync(dataDir, { recursive: true, force: true });
  }
}

main().then(
  () => process.exit(0),
  (error) => {
    console.error(error instanceof Error ? error.message : error);
    process.exit(1);
  },
);
