// Measures the tracking board in headless Chromium against the real service and the production
// build: time from a tap's release to the painted provisional state (p50/p95 over 50 taps on 60 tiles), and
// the script time and redrawn tiles per second while one tile runs.
// Usage: node scripts/bench-ui-board.mjs [web-root]
import { spawn } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { chromium } from "playwright-core";

const TILES = 60;
const TAPS = 50;
const webRoot = path.resolve(process.argv[2] ?? "build/front");
const serverBin = path.resolve(process.env.ORVELLA_SERVER_BIN ?? "build/bin/orvella-server");
const dataDir = mkdtempSync(path.join(tmpdir(), "orvella-bench-board-"));

function startServer() {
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

function percentile(values, p) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.ceil((p / 100) * sorted.length) - 1)];
}

const { child, origin } = await startServer();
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
  for (let i = 0; i < TILES; i++) {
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
  });
  const page = await context.newPage();
  await page.goto("/verify-email");
  await page.evaluate((s) => {
    localStorage.setItem("access_token", s.tokens.access);
    localStorage.setItem("refresh_token", s.tokens.refresh);
    localStorage.setItem("user_data", JSON.stringify(s.user));
  }, signup);
  await page.goto("/track");
  await page.waitForFunction((n) => document.querySelectorAll('[data-slot="activity-tile"]').length === n, TILES, {
    timeout: 30_000,
  });
  await page.waitForTimeout(1000);

  const latencies = [];
  const commits = [];
  const presented = [];
  for (let i = 0; i < TAPS; i++) {
    const name = `Activity ${(i % TILES) + 1}`;
    const selector = `[data-slot="activity-tile"][title="${name}"]`;
    await page.evaluate((sel) => {
      const tile = document.querySelector(sel);
      window.__tap = new Promise((resolve) => {
        let start = 0;
        let click = null;
        // A tap acts on release (a press that moves is a drag), so the clock starts at pointerup.
        document.addEventListener("pointerup", (e) => (start = e.timeStamp), { capture: true, once: true });
        // Event Timing: the click's duration runs from its timestamp to when the next frame after its
        // handlers was presented. Entries under 16 ms are not reported; a missing one counts as 16 ms.
        const timing = new PerformanceObserver((list) => {
          for (const entry of list.getEntries()) if (entry.name === "click") click = entry;
        });
        timing.observe({ type: "event", durationThreshold: 16 });
        const observer = new MutationObserver(() => {
          if (tile.getAttribute("data-active") !== "true") return;
          observer.disconnect();
          const committed = performance.now() - start;
          // The frame that shows the change has been produced once the task after it runs.
          requestAnimationFrame(() =>
            setTimeout(() => {
              const frameAndTask = performance.now() - start;
              // Event Timing entries arrive after the frame is presented; give them a moment.
              setTimeout(() => {
                timing.disconnect();
                const presented = click ? click.startTime + click.duration - start : 16;
                resolve({ painted: frameAndTask, presented: Math.max(presented, committed), committed });
              }, 100);
            }, 0),
          );
        });
        observer.observe(tile, { attributes: true, attributeFilter: ["data-active"] });
      });
    }, selector);
    const box = await page.locator(selector).boundingBox();
    await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
    const tap = await page.evaluate(() => window.__tap);
    latencies.push(tap.painted);
    commits.push(tap.committed);
    presented.push(tap.presented);
    await page.waitForTimeout(150);
  }

  // One tile runs now; measure a quiet stretch of ticks.
  await page.waitForTimeout(1500);
  const cdp = await context.newCDPSession(page);
  await cdp.send("Performance.enable");
  const scriptTime = async () =>
    (await cdp.send("Performance.getMetrics")).metrics.find((m) => m.name === "ScriptDuration").value;
  await page.evaluate(() => {
    window.__redrawn = [];
    const seen = new Set();
    const observer = new MutationObserver((records) => {
      for (const r of records) {
        const tile = (r.target.nodeType === 1 ? r.target : r.target.parentElement)?.closest(
          '[data-slot="activity-tile"]',
        );
        if (tile) seen.add(tile);
      }
    });
    observer.observe(document.querySelector('[data-slot="tiles-board"]'), {
      subtree: true,
      attributes: true,
      characterData: true,
      childList: true,
    });
    window.__ticks = setInterval(() => {
      window.__redrawn.push(seen.size);
      seen.clear();
    }, 1000);
  });
  const seconds = 10;
  const before = await scriptTime();
  await page.waitForTimeout(seconds * 1000);
  const after = await scriptTime();
  const redrawn = await page.evaluate(() => window.__redrawn);
  const maxRedrawn = Math.max(...redrawn);

  console.log(`board: ${TILES} tiles, ${TAPS} taps`);
  console.log(
    `tap to painted provisional: p50 ${percentile(latencies, 50).toFixed(1)} ms, p95 ${percentile(latencies, 95).toFixed(1)} ms (goal p95 <= 50 ms)`,
  );
  console.log(
    `  tap to presented (Event Timing, includes the software display compositor): p50 ${percentile(presented, 50).toFixed(1)} ms, p95 ${percentile(presented, 95).toFixed(1)} ms`,
  );
  console.log(
    `  of which tap to committed: p50 ${percentile(commits, 50).toFixed(1)} ms, p95 ${percentile(commits, 95).toFixed(1)} ms`,
  );
  console.log(
    `  machine load while measuring: ${(await import("node:os")).loadavg()[0].toFixed(1)} on ${(await import("node:os")).cpus().length} cores`,
  );
  console.log(
    `one tile running: script ${(((after - before) * 1000) / seconds).toFixed(2)} ms per second, tiles redrawn per second at most ${maxRedrawn} (goal 1)`,
  );
  await context.close();
} finally {
  await browser.close();
  child.kill("SIGTERM");
  rmSync(dataDir, { recursive: true, force: true });
}
