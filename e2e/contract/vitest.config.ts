import { defineConfig } from "vitest/config";
import { fileURLToPath } from "node:url";

// The client against the real service, in Node: one service per file, files one after another.
export default defineConfig({
  root: fileURLToPath(new URL("../..", import.meta.url)),
  resolve: {
    alias: {
      "@app": fileURLToPath(new URL("../../app", import.meta.url)),
      "@front": fileURLToPath(new URL("../../front", import.meta.url)),
    },
  },
  test: {
    environment: "node",
    include: ["e2e/contract/**/*.test.ts"],
    setupFiles: ["e2e/contract/device.ts"],
    testTimeout: 30_000,
    hookTimeout: 30_000,
    fileParallelism: false,
    maxWorkers: 1,
    pool: "forks",
    reporters: ["verbose"],
  },
});
