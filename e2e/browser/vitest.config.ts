import { defineConfig } from "vitest/config";
import { fileURLToPath } from "node:url";

// Browser flows against the real service: one file at a time, generous limits for 2 slow cores.
export default defineConfig({
  root: fileURLToPath(new URL("../..", import.meta.url)),
  test: {
    environment: "node",
    include: ["e2e/browser/**/*.test.ts"],
    testTimeout: 60_000,
    hookTimeout: 60_000,
    fileParallelism: false,
    maxWorkers: 1,
    pool: "forks",
    reporters: ["verbose"],
  },
});
