// The tracking board's bench fixture: a real service on a free loopback port with a fresh data
// folder, headless Chromium, and a signed-in page on /track showing a board of `tiles` activities.
import { spawn } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { chromium } from "playwright-core";

function startServer(serverBin, webRoot, dataDir) {
  const child = spawn(
    serverBin,
    ["--host", "127.0.0.1", "--port", "0", "--dev", "--web-root", webRoot, "--data-dir", dataDir],
    {
      stdio: ["ignore", "pipe", "ignore"],
    },
  );
  return new Promise((resolve, reject) => {
    let out = "";
    child.stdout.on("data", (chunk) => {
      out += chunk;
      const match = /listening on (http:\/\/\S+)/.exec(out);
      if (match) resolve({ child, origin: match[1].replace(/\/$/, "") });
    });
    child.once("exit", (code) => reject(new Error(`orvella-server exited with ${code}`)));
  });
}

async function api(origin, method, apiPath, body, token) {
  const response = await fetch(`${origin}/api/${apiPath}`, {
    method,
    headers: {
      "Content-Type": "application/json",
      "X-Client-Type": "web",
      "X-Client-Version": "2.1.0",
      ...(token ? { Authorization: `Bearer ${token}` } : {}),
    },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  if (!response.ok) throw new Error(`${method} ${apiPath}: ${response.status} ${await response.text()}`);
  const text = await response.text();
  return text ? JSON.parse(text) : null;
}

export function percentile(values, p) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.ceil((p / 100) * sorted.length) - 1)];
}

export const tileSelector = (i, tiles) => `[data-slot="activity-tile"][title="Activity ${(i % tiles) + 1}"]`;

// A tap as a person makes it: the pointer comes to rest on the tile (its hover fades in over
// 150 ms), then the button is held briefly. Pressing and releasing in the same instant the pointer
// arrives would put the hover and the press's work into the time measured from the release.
const HOVER_MS = 250;
const HOLD_MS = 60;
/** The pause after a tap, long enough for its answers and the confirming read to arrive. */
export const BETWEEN_TAPS_MS = 700;
/** One display refresh at 60 Hz, the rate headless Chromium draws at. */
export const FRAME_MS = 1000 / 60;

/**
 * Where in a frame the `i`th tap's release falls, as a fraction, spread evenly over the frame. A
 * person's release falls anywhere between two refreshes; a fixed hold would instead tie it to when
 * the page finished with the press, and every tap would wait the same part of a frame.
 */
export const releasePhase = (i) => (i * 0.6180339887) % 1;

/**
 * Points at the element at `selector`, calls `arm`, then presses and releases the mouse on it,
 * holding the button `phase` of a frame longer than the usual hold.
 */
export async function tap(page, selector, arm, phase = 0) {
  const box = await page.locator(selector).boundingBox();
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await page.waitForTimeout(HOVER_MS);
  await arm();
  await page.mouse.down();
  await page.waitForTimeout(HOLD_MS + phase * FRAME_MS);
  await page.mouse.up();
}

/**
 * Taps the element at `selector` and times it from the release: to the React commit that marks it
 * active (`committed`); to the begin of the first frame that shows the change (`shown`); to the task
 * after that frame's main-thread work (`frameDone`); and to the presented frame as Event Timing
 * reports it (`presented`).
 *
 * `shown` is what "one frame" means to a user: whether the change is on the next display refresh.
 * The time from a release to the next refresh depends only on where the release falls between two
 * refreshes, so `frameDone` is up to a frame plus the frame's work for any page, however quick.
 * A frame whose main-thread work overran a refresh counts from the refresh it was finished in.
 */
export async function tapAndWait(page, selector, phase = 0) {
  const arm = () =>
    page.evaluate(
      ({ sel, frameMs }) => {
        const tile = document.querySelector(sel);
        window.__tap = new Promise((resolve) => {
          let start = 0;
          let click = null;
          let committed = null;
          // Event Timing: the click's duration runs from its timestamp to when the next frame after its
          // handlers was presented. Entries under 16 ms are not reported; a missing one counts as 16 ms.
          const timing = new PerformanceObserver((list) => {
            for (const entry of list.getEntries()) if (entry.name === "click") click = entry;
          });
          timing.observe({ type: "event", durationThreshold: 16 });
          // A frame's callbacks get the time its refresh began; the first one run after the commit is the
          // frame that shows the change. Asked for at the release, ahead of any the page asks for in its
          // handlers, so the task it queues runs straight after the frame and not after the page's work.
          const onFrame = (frameTime) => {
            if (committed === null) return requestAnimationFrame(onFrame);
            setTimeout(() => {
              const frameDone = performance.now() - start;
              const begun = frameTime - start;
              const overran = Math.floor((frameDone - begun) / frameMs);
              // The frame in production at the release (its refresh began a moment before it) is the
              // earliest one there is: 0.
              const shown = Math.max(0, begun + overran * frameMs);
              // Event Timing entries arrive after the frame is presented; give them a moment.
              setTimeout(() => {
                timing.disconnect();
                const presented = click ? click.startTime + click.duration - start : 16;
                resolve({ shown, frameDone, presented: Math.max(presented, committed), committed });
              }, 100);
            }, 0);
          };
          // A tap acts on release (a press that moves is a drag), so the clock starts at pointerup.
          document.addEventListener(
            "pointerup",
            (e) => {
              start = e.timeStamp;
              requestAnimationFrame(onFrame);
            },
            { capture: true, once: true },
          );
          const observer = new MutationObserver(() => {
            if (tile.getAttribute("data-active") !== "true") return;
            observer.disconnect();
            committed = performance.now() - start;
          });
          observer.observe(tile, { attributes: true, attributeFilter: ["data-active"] });
        });
      },
      { sel: selector, frameMs: FRAME_MS },
    );
  await tap(page, selector, arm, phase);
  return page.evaluate(() => window.__tap);
}

/**
 * Puts a plain button over the page's top left corner, outside React, that marks itself active
 * (`data-active`, a red background) in its click handler, or with `late` one frame later (after the
 * first frame, as a page that waits for a paint before its change would). Tapped like a tile, it
 * shows what the measure itself reads for a change made at once, and that a frame missed is seen.
 */
export async function addControl(page, { late = false } = {}) {
  await page.evaluate((late) => {
    document.getElementById("bench-control")?.remove();
    const button = document.createElement("button");
    button.id = "bench-control";
    button.textContent = "control";
    button.setAttribute("data-active", "false");
    button.style.cssText = "position:fixed;left:8px;top:8px;width:96px;height:96px;z-index:2147483647;background:#fff";
    const mark = () => {
      button.setAttribute("data-active", "true");
      button.style.background = "#ef4444";
    };
    button.addEventListener("click", () => (late ? requestAnimationFrame(() => setTimeout(mark, 0)) : mark()));
    document.body.appendChild(button);
  }, late);
}

/** Makes the control ready for its next tap. */
export async function resetControl(page) {
  await page.evaluate(() => {
    const button = document.getElementById("bench-control");
    button.setAttribute("data-active", "false");
    button.style.background = "#fff";
  });
}

/**
 * Runs `body({ browser, context, page, origin })` on a fresh board and tears everything down after.
 * `initScript`, when given, runs in the page before its own scripts.
 */
export async function withBoard({ webRoot, tiles, initScript, colorScheme = "light", deviceScaleFactor = 1 }, body) {
  const serverBin = path.resolve(process.env.ORVELLA_SERVER_BIN ?? "build/bin/orvella-server");
  const dataDir = mkdtempSync(path.join(tmpdir(), "orvella-bench-board-"));
  const { child, origin } = await startServer(serverBin, path.resolve(webRoot), dataDir);
  const browser = await chromium.launch({
    executablePath: process.env.CHROMIUM_PATH ?? "/usr/bin/chromium",
    headless: true,
    args: ["--no-sandbox", "--disable-gpu", "--no-first-run"],
  });
  try {
    const password = "correct-horse-1";
    const signup = await api(origin, "POST", "auth/signup/", {
      email: `bench.${Date.now()}@example.com`,
      password,
      password_confirm: password,
      turnstile_token: "bench",
      timezone: "UTC",
      registration_source: "web",
    });
    const token = signup.tokens.access;
    const icons = ["💻", "📚", "🏃", "🍳", "😴", "🎹", "icon:coffee", "icon:book", null];
    for (let i = 0; i < tiles; i++) {
      await api(
        origin,
        "POST",
        "activities/",
        {
          name: `Activity ${i + 1}`,
          icon: icons[i % icons.length],
          icon_color: null,
          parent_id: null,
          trackable: true,
          assignments: [],
          goal: i % 3 === 0 ? { goalType: "minimum", targetMinutes: 60, periodType: "daily" } : null,
        },
        token,
      );
    }

    const context = await browser.newContext({
      baseURL: origin,
      viewport: { width: 1400, height: 1000 },
      timezoneId: "UTC",
      colorScheme,
      deviceScaleFactor,
    });
    if (initScript) await context.addInitScript(initScript);
    const page = await context.newPage();
    await page.goto("/verify-email");
    await page.evaluate((s) => {
      localStorage.setItem("access_token", s.tokens.access);
      localStorage.setItem("refresh_token", s.tokens.refresh);
      localStorage.setItem("user_data", JSON.stringify(s.user));
    }, signup);
    await page.goto("/track");
    await page.waitForFunction((n) => document.querySelectorAll('[data-slot="activity-tile"]').length === n, tiles, {
      timeout: 30_000,
    });
    await page.waitForTimeout(1000);
    try {
      return await body({ browser, context, page, origin });
    } finally {
      await context.close();
    }
  } finally {
    await browser.close();
    child.kill("SIGTERM");
    rmSync(dataDir, { recursive: true, force: true });
  }
}
