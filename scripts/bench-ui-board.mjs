// Measures the tracking board in headless Chromium against the real service and the production
// build: time from a tap's release to the first frame that shows the provisional state (p50/p95 over
// 50 taps on 60 tiles), beside a plain control button tapped the same way, and the script time and
// redrawn tiles per second while one tile runs.
// Usage: node scripts/bench-ui-board.mjs [web-root]
import {
  addControl,
  BETWEEN_TAPS_MS,
  percentile,
  releasePhase,
  resetControl,
  tapAndWait,
  tileSelector,
  withBoard,
} from "./bench-ui-board.setup.mjs";

const TILES = 60;
const TAPS = 50;
const CONTROL_TAPS = 20;
const webRoot = process.argv[2] ?? "build/front";

await withBoard({ webRoot, tiles: TILES }, async ({ context, page }) => {
  const taps = [];
  for (let i = 0; i < TAPS; i++) {
    taps.push(await tapAndWait(page, tileSelector(i, TILES), releasePhase(i)));
    await page.waitForTimeout(BETWEEN_TAPS_MS);
  }
  // The same taps on a button that changes at once, and on one that changes a frame late.
  const controls = {};
  for (const late of [false, true]) {
    await addControl(page, { late });
    const list = (controls[late ? "late" : "now"] = []);
    for (let i = 0; i < CONTROL_TAPS; i++) {
      await resetControl(page);
      list.push(await tapAndWait(page, "#bench-control", releasePhase(i)));
      await page.waitForTimeout(BETWEEN_TAPS_MS / 4);
    }
  }
  await page.evaluate(() => document.getElementById("bench-control").remove());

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

  const ms = (list, key) =>
    `p50 ${percentile(
      list.map((t) => t[key]),
      50,
    ).toFixed(1)} ms, p95 ${percentile(
      list.map((t) => t[key]),
      95,
    ).toFixed(1)} ms`;
  console.log(`board: ${TILES} tiles, ${TAPS} taps`);
  console.log(
    `tap to painted provisional (first frame that shows it): ${ms(taps, "shown")}; goal p95 <= 16.7 ms (one frame at 60 Hz)`,
  );
  console.log(`  of which tap to committed: ${ms(taps, "committed")}`);
  console.log(`  tap to that frame's main-thread work done: ${ms(taps, "frameDone")}`);
  console.log(
    `  tap to presented (Event Timing, 8 ms steps, includes the software display compositor): ${ms(taps, "presented")}`,
  );
  for (const [kind, label] of [
    ["now", "control button changed in its click handler"],
    ["late", "control button changed a frame late"],
  ])
    console.log(
      `  ${label}, ${CONTROL_TAPS} taps: first frame ${ms(controls[kind], "shown")}; work done ${ms(controls[kind], "frameDone")}; presented ${ms(controls[kind], "presented")}`,
    );
  console.log(
    `  machine load while measuring: ${(await import("node:os")).loadavg()[0].toFixed(1)} on ${(await import("node:os")).cpus().length} cores`,
  );
  console.log(
    `one tile running: script ${(((after - before) * 1000) / seconds).toFixed(2)} ms per second, tiles redrawn per second at most ${maxRedrawn} (goal 1)`,
  );
});
