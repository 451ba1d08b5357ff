// Called by run-at.sh --check: tells which instant Node, the service and a page in Chromium see,
// and fails when one of them is not on the faked clock (a child that lost LD_PRELOAD, say).
import { spawn } from "node:child_process";
import { existsSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { chromium } from "playwright-core";

const root = path.resolve(import.meta.dirname, "..");
const target = Number(process.argv[2]) * 1000;
// Far wider than a slow start, far narrower than any offset worth faking.
const slack = 120_000;
let failed = false;

function report(who, millis) {
  const off = millis - Date.now();
  const ok = Math.abs(off) < slack;
  failed ||= !ok;
  console.error(`run-at: ${ok ? "ok  " : "FAIL"} ${who.padEnd(8)} ${new Date(millis).toISOString()}`);
}

function startService(bin, dataDir) {
  const child = spawn(bin, ["--host", "127.0.0.1", "--port", "0", "--dev", "--data-dir", dataDir], {
    stdio: ["ignore", "pipe", "pipe"],
  });
  return new Promise((resolve, reject) => {
    let out = "";
    const read = (chunk) => {
      out += chunk.toString();
      const match = /listening on (http:\/\/\S+)/.exec(out);
      if (match) resolve({ child, origin: match[1].replace(/\/$/, "") });
    };
    child.stdout.on("data", read);
    child.stderr.on("data", read);
    child.once("exit", (code) => reject(new Error(`orvella-server exited with ${code}:\n${out}`)));
  });
}

/** The service's clock as it stamps a new activity (it sends no Date header). */
async function serviceNow(origin) {
  const headers = { "Content-Type": "application/json", "X-Client-Type": "web", "X-Client-Version": "2.1.0" };
  const post = async (apiPath, body, token) => {
    const response = await fetch(`${origin}/api/${apiPath}`, {
      method: "POST",
      headers: token ? { ...headers, Authorization: `Bearer ${token}` } : headers,
      body: JSON.stringify(body),
    });
    if (!response.ok) throw new Error(`${apiPath}: ${response.status} ${await response.text()}`);
    return response.json();
  };
  const auth = await post("auth/signup/", {
    email: "clock@example.com",
    password: "correct-horse-1",
    password_confirm: "correct-horse-1",
    turnstile_token: "local-stand-in",
    timezone: "UTC",
    registration_source: "web",
  });
  const activity = await post(
    "activities/",
    { name: "Clock", icon: null, icon_color: null, parent_id: null, trackable: true, assignments: [], goal: null },
    auth.tokens.access,
  );
  return Date.parse(activity.created_at);
}

const node = Date.now();
const ahead = node - target;
failed ||= ahead < 0 || ahead > slack;
console.error(`run-at: ${failed ? "FAIL" : "ok  "} ${"node".padEnd(8)} ${new Date(node).toISOString()}`);

const serverBin = path.resolve(root, process.env.ORVELLA_SERVER_BIN ?? "build/bin/orvella-server");
if (existsSync(serverBin)) {
  const dataDir = mkdtempSync(path.join(tmpdir(), "orvella-run-at-"));
  const { child, origin } = await startService(serverBin, dataDir);
  try {
    report("service", await serviceNow(origin));
  } finally {
    child.kill("SIGKILL");
    rmSync(dataDir, { recursive: true, force: true });
  }
} else {
  console.error(`run-at: skip service (no ${path.relative(root, serverBin)})`);
}

const browser = await chromium.launch({
  executablePath: process.env.CHROMIUM_PATH ?? "/usr/bin/chromium",
  headless: true,
  args: ["--no-sandbox", "--disable-gpu"],
});
try {
  const page = await browser.newPage();
  report("chromium", await page.evaluate(() => Date.now()));
} finally {
  await browser.close();
}
if (failed) {
  console.error("run-at: a process is not on the faked clock");
  process.exit(1);
}
