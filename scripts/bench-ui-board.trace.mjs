// Profiles taps on the tracking board: records a Chromium trace of `TAPS` taps on the bench's board
// of 60 tiles and breaks the time from a tap's release to the painted frame into its phases, with
// the components React rendered and the work the click started. Use a build made with
// `vite build --minify false` to see component names.
// Usage: node scripts/bench-ui-board.trace.mjs [web-root] [taps] [trace.json]
// BOARD_TRACE_CSS, when set, is added to the page as a style sheet: a way to try a style change.
import { writeFileSync } from "node:fs";
import { cpus, loadavg } from "node:os";
import {
  BETWEEN_TAPS_MS,
  percentile,
  releasePhase,
  tap as press,
  tileSelector,
  withBoard,
} from "./bench-ui-board.setup.mjs";

const TILES = 60;
const webRoot = process.argv[2] ?? "build/front";
const TAPS = Number(process.argv[3] ?? 30);
const traceFile = process.argv[4];

// Runs in the page before its scripts: a React DevTools hook that lists the components rendered by
// each commit, and wrappers that note when the page starts requests, storage writes and socket sends.
function instrument() {
  const work = [];
  const commits = [];
  window.__work = work;
  window.__commits = commits;
  const note = (what, started) => work.push({ what, at: started, took: performance.now() - started });
  const wrap = (owner, name, label) => {
    const original = owner[name];
    if (typeof original !== "function") return;
    owner[name] = function (...args) {
      const started = performance.now();
      try {
        return original.apply(this, args);
      } finally {
        note(label(this, args), started);
      }
    };
  };
  wrap(window, "fetch", (_, [input, init]) => `fetch ${init?.method ?? "GET"} ${String(input?.url ?? input)}`);
  wrap(Storage.prototype, "setItem", (_, [key]) => `localStorage ${key}`);
  wrap(IDBObjectStore.prototype, "put", (store) => `indexedDB put ${store.name}`);
  wrap(IDBObjectStore.prototype, "delete", (store) => `indexedDB delete ${store.name}`);
  wrap(IDBObjectStore.prototype, "getAll", (store) => `indexedDB getAll ${store.name}`);
  wrap(IDBObjectStore.prototype, "get", (store) => `indexedDB get ${store.name}`);
  wrap(IDBDatabase.prototype, "transaction", (_, [names, mode]) => `indexedDB transaction ${names} ${mode ?? ""}`);
  wrap(WebSocket.prototype, "send", () => "socket send");
  if (navigator.vibrate) wrap(Navigator.prototype, "vibrate", () => "vibrate");

  const COMPONENT_TAGS = new Set([0, 1, 11, 14, 15]);
  const nameOf = (fiber) => {
    const type = fiber.type?.type ?? fiber.type?.render ?? fiber.type;
    let name = type?.displayName ?? type?.name ?? "?";
    // Name a tile by its activity, so the two tiles of a tap are told apart from the rest.
    for (let f = fiber.child; f; f = f.child) {
      if (f.tag === 5 && f.stateNode?.getAttribute) {
        const slot = f.stateNode.getAttribute("data-slot");
        if (slot === "activity-tile-cell") name += `<${f.stateNode.querySelector("button")?.title}>`;
        else if (slot) name += `[${slot}]`;
        break;
      }
    }
    return name;
  };
  // A subtree whose children are the very fibers of the last commit was skipped by React.
  const walk = (fiber, out) => {
    for (let f = fiber; f; f = f.sibling) {
      const rendered = COMPONENT_TAGS.has(f.tag) && (f.alternate === null || (f.flags & 1) === 1);
      if (rendered) out.push(nameOf(f));
      if (f.child && !(f.alternate && f.alternate.child === f.child)) walk(f.child, out);
    }
  };
  window.__REACT_DEVTOOLS_GLOBAL_HOOK__ = {
    supportsFiber: true,
    renderers: new Map(),
    inject(renderer) {
      this.renderers.set(1, renderer);
      return 1;
    },
    onCommitFiberRoot(_id, root) {
      const at = performance.now();
      const rendered = [];
      walk(root.current.child, rendered);
      commits.push({ at, rendered });
    },
    onCommitFiberUnmount() {},
    onPostCommitFiberRoot() {},
    checkDCE() {},
  };
}

async function readTrace(cdp) {
  const done = new Promise((resolve) => cdp.once("Tracing.tracingComplete", resolve));
  await cdp.send("Tracing.end");
  const { stream } = await done;
  let text = "";
  for (;;) {
    const chunk = await cdp.send("IO.read", { handle: stream, size: 1 << 20 });
    text += chunk.base64Encoded ? Buffer.from(chunk.data, "base64").toString() : chunk.data;
    if (chunk.eof) break;
  }
  await cdp.send("IO.close", { handle: stream });
  const parsed = JSON.parse(text);
  return Array.isArray(parsed) ? parsed : parsed.traceEvents;
}

// One tap, timed in the page: release, click dispatch, commits, the next frame and the task after it.
async function tap(page, selector, phase = 0) {
  const arm = () =>
    page.evaluate((sel) => {
      const tile = document.querySelector(sel);
      const t = {};
      window.__tapTimes = new Promise((resolve) => {
        // Asked for at the release, ahead of the page's own frame callbacks, as in the bench.
        const onFrame = (frameTime) => {
          if (t.committed === undefined) return requestAnimationFrame(onFrame);
          t.frameBegin = frameTime;
          t.frame = performance.now();
          setTimeout(() => {
            t.painted = performance.now();
            resolve(t);
          }, 0);
        };
        document.addEventListener(
          "pointerup",
          (e) => {
            t.released = e.timeStamp;
            t.pointerup = performance.now();
            requestAnimationFrame(onFrame);
          },
          { capture: true, once: true },
        );
        window.addEventListener("click", () => (t.click = performance.now()), { capture: true, once: true });
        window.addEventListener("click", () => (t.clickDone = performance.now()), { once: true });
        const observer = new MutationObserver(() => {
          if (tile.getAttribute("data-active") !== "true") return;
          observer.disconnect();
          t.committed = performance.now();
        });
        observer.observe(tile, { attributes: true, attributeFilter: ["data-active"] });
      });
    }, selector);
  await press(page, selector, arm, phase);
  return page.evaluate(() => window.__tapTimes);
}

const categories = [
  "devtools.timeline",
  "disabled-by-default-devtools.timeline",
  "disabled-by-default-devtools.timeline.frame",
  "disabled-by-default-devtools.timeline.stack",
  "blink.user_timing",
  "toplevel",
  "v8.execute",
  "cc",
  "viz",
  "benchmark",
];

await withBoard({ webRoot, tiles: TILES, initScript: instrument }, async ({ context, page }) => {
  const cdp = await context.newCDPSession(page);
  if (process.env.BOARD_TRACE_CSS) await page.addStyleTag({ content: process.env.BOARD_TRACE_CSS });
  // A first tap starts tracking, so every traced tap is a switch like most taps of the bench.
  await tap(page, tileSelector(TILES - 1, TILES));
  await page.waitForTimeout(700);
  await cdp.send("Tracing.start", { transferMode: "ReturnAsStream", traceConfig: { includedCategories: categories } });
  const taps = [];
  for (let i = 0; i < TAPS; i++) {
    await page.evaluate((i) => performance.mark(`tap-${i}`), i);
    const times = await tap(page, tileSelector(i, TILES), releasePhase(i));
    taps.push(times);
    await page.waitForTimeout(BETWEEN_TAPS_MS);
  }
  await page.waitForTimeout(700);
  const events = await readTrace(cdp);
  if (traceFile) writeFileSync(traceFile, JSON.stringify(events));
  const { work, commits } = await page.evaluate(() => ({ work: window.__work, commits: window.__commits }));
  report(taps, work, commits, events);
});

function report(taps, work, commits, events) {
  // The renderer's main thread and the trace's clock (µs) as performance.now() (ms) via the marks.
  const mainThread = events.find((e) => e.name === "thread_name" && e.args?.name === "CrRendererMain");
  const onMain = (e) => e.pid === mainThread.pid && e.tid === mainThread.tid;
  const marks = events.filter((e) => e.cat.includes("blink.user_timing") && /^tap-\d+$/.test(e.name));
  const mark0 = marks.find((e) => e.name === "tap-0");
  const markStart = mark0?.args?.data?.startTime;
  const offset = markStart !== undefined ? mark0.ts / 1000 - markStart : null;
  const toPage = (ts) => ts / 1000 - offset;

  const complete = events.filter((e) => e.ph === "X" && e.dur !== undefined);
  const mainEvents = complete.filter(onMain).map((e) => ({ ...e, start: toPage(e.ts), end: toPage(e.ts + e.dur) }));
  const tasks = mainEvents.filter((e) => e.name === "ThreadControllerImpl::RunTask" || e.name === "RunTask");
  const within = (from, to) => mainEvents.filter((e) => e.start >= from - 0.01 && e.end <= to + 0.01);
  const sum = (list, name) => list.filter((e) => e.name === name).reduce((a, e) => a + e.dur / 1000, 0);

  const rows = {};
  const add = (phase, value) => (rows[phase] ??= []).push(value);
  const rendered = new Map();
  const started = new Map();
  const forced = new Map();
  const otherTasks = new Map();

  for (const t of taps) {
    add("1 input: release -> pointerup handler", t.pointerup - t.released);
    add("2 pointerup/mouseup -> click handler", t.click - t.pointerup);
    add("3 click handlers + React render/commit (click -> tile marked)", t.committed - t.click);
    add("4 rest of the click task after the commit", (t.clickDone ?? t.committed) - t.committed);
    add("5 wait for the frame (commit -> rAF)", t.frame - t.committed);
    add("  release -> begin of the refresh whose frame shows it", t.frameBegin - t.released);
    add("  begin of that refresh -> its rAF callbacks", t.frame - t.frameBegin);
    add("6 frame on the main thread (rAF -> next task)", t.painted - t.frame);
    add("= release -> painted", t.painted - t.released);

    for (const c of commits.filter((c) => c.at >= t.pointerup && c.at <= t.committed + 0.5))
      for (const name of c.rendered) rendered.set(name, (rendered.get(name) ?? 0) + 1);
    for (const w of work.filter((w) => w.at >= t.click && w.at <= t.frame))
      started.set(w.what.replace(/\d+/g, "#"), [...(started.get(w.what.replace(/\d+/g, "#")) ?? []), w.took]);

    if (offset === null) continue;
    const task = tasks.find((e) => e.start <= t.pointerup && e.end >= t.click);
    if (task) {
      const inTask = within(task.start, task.end);
      add("  click task: whole task", task.dur / 1000);
      add("  click task: style recalc", sum(inTask, "UpdateLayoutTree"));
      add("  click task: layout", sum(inTask, "Layout"));
      add("  click task: microtasks", sum(inTask, "RunMicrotasks"));
      for (const e of inTask.filter((e) => e.name === "UpdateLayoutTree" || e.name === "Layout")) {
        const stack = e.args?.beginData?.stackTrace ?? e.args?.data?.stackTrace;
        const where = stack?.[0]
          ? `${e.name} from ${stack[0].functionName || "?"} ${stack[0].url?.split("/").pop()}:${stack[0].lineNumber}`
          : `${e.name} (no stack)`;
        const count = e.args?.elementCount ?? e.args?.data?.elementCount ?? e.args?.beginData?.elementCount;
        forced.set(where, [...(forced.get(where) ?? []), `${(e.dur / 1000).toFixed(1)}ms/${count ?? "?"}el`]);
      }
    }
    // Tasks that ran between the click task and the frame (timers, answers, socket messages).
    const between = tasks.filter((e) => task && e.start >= task.end && e.end <= t.frame);
    add(
      "  other tasks between click and frame",
      between.reduce((a, e) => a + e.dur / 1000, 0),
    );
    for (const e of between) {
      const inner = within(e.start, e.end).find(
        (x) =>
          x.name === "TimerFire" ||
          x.name === "EventDispatch" ||
          x.name === "FunctionCall" ||
          x.name === "ResourceReceiveResponse" ||
          x.name === "ParseHTML",
      );
      const label = inner ? `${inner.name} ${inner.args?.data?.type ?? ""}` : "other";
      otherTasks.set(label, [...(otherTasks.get(label) ?? []), e.dur / 1000]);
    }
    const frameTask = tasks.find((e) => e.start <= t.frame && e.end >= t.frame);
    if (frameTask) {
      const inFrame = within(frameTask.start, frameTask.end);
      add("  frame: whole main-thread task", frameTask.dur / 1000);
      for (const name of [
        "FireAnimationFrame",
        "UpdateLayoutTree",
        "Layout",
        "PrePaint",
        "Layerize",
        "Paint",
        "Commit",
        "UpdateLayer",
      ])
        add(`  frame: ${name}`, sum(inFrame, name));
      const styles = inFrame.filter((e) => e.name === "UpdateLayoutTree");
      add(
        "  frame: elements restyled",
        styles.reduce((a, e) => a + (e.args?.elementCount ?? 0), 0),
      );
    }
  }

  const fmt = (v) => v.toFixed(1).padStart(6);
  console.log(`taps: ${taps.length}, load ${loadavg()[0].toFixed(1)} on ${cpus().length} cores; p50 / p95 / max in ms`);
  for (const [phase, values] of Object.entries(rows))
    console.log(
      `${phase.padEnd(66)} ${fmt(percentile(values, 50))} ${fmt(percentile(values, 95))} ${fmt(Math.max(...values))}`,
    );
  console.log("\ncomponents rendered per tap (count / taps):");
  for (const [name, n] of [...rendered].sort((a, b) => b[1] - a[1]).slice(0, 40))
    console.log(`  ${(n / taps.length).toFixed(2).padStart(6)} ${name}`);
  console.log("\nwork started between the click and the frame (count per tap, sync ms p50):");
  for (const [what, took] of started)
    console.log(
      `  ${(took.length / taps.length).toFixed(2).padStart(6)} ${percentile(took, 50).toFixed(2).padStart(6)} ${what}`,
    );
  console.log("\nstyle/layout inside the click task:");
  for (const [where, list] of forced) console.log(`  ${list.length}x ${where}: ${list.slice(0, 6).join(" ")}`);
  console.log("\ntasks between the click and the frame (count, ms p50):");
  for (const [label, list] of otherTasks) console.log(`  ${list.length}x ${percentile(list, 50).toFixed(1)} ${label}`);
}
