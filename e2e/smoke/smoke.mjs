// Opens the production build in headless Chromium: a signed-out visitor lands on the sign-in
// route; with the real service, a signed-in user sees the frame with the sidebar (screenshot).
import { spawn } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { chromium } from "playwright-core";

const root = path.resolve(import.meta.dirname, "../..");
const serverBin = path.resolve(root, process.env.ORVELLA_SERVER_BIN ?? "build/bin/orvella-server");
const webRoot = path.resolve(root, "build/front");
const screenshot = process.env.SMOKE_SCREENSHOT ?? path.resolve(root, "build/smoke/foundation-frame.png");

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
      timezone: "UTC",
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
      timezoneId: "UTC",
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
    check(
      (await page.textContent("body")).includes("404: This page could not be found."),
      "unknown paths show the not-found text",
    );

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
        check(await page.getByRole("link", { name: label }).isVisible(), `sidebar entry ${label} is shown`);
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
      if (await createActivity(origin, auth.tokens.access, "Deep work")) {
        await page.reload();
        await page.getByRole("button", { name: /Deep work/ }).click();
        await page.locator('[data-slot="running-dot"]').waitFor({ timeout: 15_000 });
        check(true, "starting an activity shows the running dot in the sidebar");
        await page.waitForFunction(
          () => {
            const time = document.querySelector('[data-active="true"] [data-slot="tile-time"]')?.textContent ?? "";
            return time !== "" && !/^0:0[01]$/.test(time);
          },
          null,
          { timeout: 5000 },
        );
        check(true, "the running time advances");
        await page.getByRole("button", { name: /Deep work/ }).click();
        await page.locator('[data-slot="running-dot"]').waitFor({ state: "detached", timeout: 15_000 });
        check(true, "stopping removes the running dot");
        // Nothing runs now, so no poll is active: only the live channel can bring this start in.
        const activityId = await firstActivityId(origin, auth.tokens.access);
        await api(origin, auth.tokens.access, "POST", "time-tracking/start/", { activity_id: activityId });
        await page.locator('[data-slot="running-dot"]').waitFor({ timeout: 8000 });
        check(true, "a start made elsewhere arrives over the live channel");

        await page.getByRole("button", { name: /Deep work/ }).click();
        await page.locator('[data-slot="running-dot"]').waitFor({ state: "detached", timeout: 15_000 });
        await context.setOffline(true);
        await page
          .getByText("Offline — tracking is saved on this device and will sync when you’re back online.")
          .waitFor();
        check(
          (await page.getByRole("link", { name: "History" }).getAttribute("data-offline")) === "true",
          "offline dims History",
        );
        await page.getByRole("button", { name: /Deep work/ }).click();
        await page.getByText("Offline — 1 change saved on this device, will sync when you’re back online.").waitFor();
        check(true, "an offline start is kept on the device");
        await context.setOffline(false);
        await page.waitForFunction(
          async ([o, t]) => {
            const r = await fetch(`${o}/api/time-tracking/current/`, { headers: { Authorization: `Bearer ${t}` } });
            const entry = r.ok ? await r.json() : null;
            return entry && entry.is_active;
          },
          [origin, auth.tokens.access],
          { timeout: 10_000, polling: 500 },
        );
        check(true, "back online the offline start reaches the service");
        await page.getByRole("button", { name: /Deep work/ }).click();
        await page.locator('[data-slot="running-dot"]').waitFor({ state: "detached", timeout: 15_000 });
        await page.getByRole("button", { name: /Deep work/ }).click();
        await page.locator('[data-slot="running-dot"]').waitFor({ timeout: 15_000 });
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
