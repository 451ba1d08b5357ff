// Measures the tracking board in headless Chromium against the real service and the production
// build: time from a tap's release to the painted provisional state (p50/p95 over 50 taps on 60 tiles), and
// the script time and redrawn tiles per second while one tile runs.
// Usage: node scripts/bench-ui-board.mjs [web-root]
import { BETWEEN_TAPS_MS, percentile, tapAndWait, tileSelector, withBoard } from "./bench-ui-board.setup.mjs";

const TILES = 60;
const TAPS = 50;
const webRoot = process.argv[2] ?? "build/front";

await withBoard({ webRoot, tiles: TILES }, async ({ context, page }) => {
  const latencies = [];
  const commits = [];
  const presented = [];
  for (let i = 0; i < TAPS; i++) {
    const selector = tileSelector(i, TILES);
    const tap = await tapAndWait(page, selector);
    latencies.push(tap.painted);
    commits.push(tap.committed);
    presented.push(tap.presented);
    await page.waitForTimeout(BETWEEN_TAPS_MS);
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
});
