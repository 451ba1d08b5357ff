// Starts the real orvella-server on a free port with a fresh data directory for one test file.
import { spawn, type ChildProcess } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";

export const repoRoot = path.resolve(import.meta.dirname, "../../..");

export interface RunningServer {
  origin: string;
  dataDir: string;
  /** What the service has written to its log (one line per request) so far. */
  log(): string;
  stop(): Promise<void>;
}

export function serverBinary(): string {
  return path.resolve(repoRoot, process.env.ORVELLA_SERVER_BIN ?? "build/bin/orvella-server");
}

export function webRoot(): string {
  return path.resolve(repoRoot, process.env.ORVELLA_WEB_ROOT ?? "build/front");
}

// Servers still running when the test process ends are stopped with it.
const running = new Set<ChildProcess>();
process.once("exit", () => {
  for (const child of running) child.kill("SIGKILL");
});

export async function startServer(extraArgs: string[] = []): Promise<RunningServer> {
  const dataDir = mkdtempSync(path.join(tmpdir(), "orvella-e2e-"));
  const child: ChildProcess = spawn(
    serverBinary(),
    ["--host", "127.0.0.1", "--port", "0", "--dev", "--web-root", webRoot(), "--data-dir", dataDir, ...extraArgs],
    { stdio: ["ignore", "pipe", "pipe"] },
  );
  running.add(child);
  child.once("exit", () => running.delete(child));
  let log = "";
  child.stderr?.on("data", (chunk: Buffer) => (log += chunk.toString()));

  const origin = await new Promise<string>((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`orvella-server did not start in 20 s:\n${log}`)), 20_000);
    let out = "";
    child.stdout?.on("data", (chunk: Buffer) => {
      out += chunk.toString();
      const match = /listening on (http:\/\/[^\s]+)/.exec(out);
      if (match) {
        clearTimeout(timer);
        resolve(match[1].replace(/\/$/, ""));
      }
    });
    child.once("exit", (code) => {
      clearTimeout(timer);
      reject(new Error(`orvella-server exited with ${code} before listening:\n${out}\n${log}`));
    });
    child.once("error", (error) => {
      clearTimeout(timer);
      reject(error);
    });
  });

  return {
    origin,
    dataDir,
    log: () => log,
    async stop() {
      if (child.exitCode === null && child.signalCode === null) {
        const exited = new Promise((resolve) => child.once("exit", resolve));
        child.kill("SIGTERM");
        const timer = setTimeout(() => child.kill("SIGKILL"), 5_000);
        await exited;
        clearTimeout(timer);
      }
      rmSync(dataDir, { recursive: true, force: true });
    },
  };
}
