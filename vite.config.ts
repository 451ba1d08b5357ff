import { defineConfig } from "vite";
import react from "@vitejs/plugin-react";
import tailwindcss from "@tailwindcss/vite";
import { fileURLToPath } from "node:url";

const serviceProxy = {
  "/api": "http://127.0.0.1:8000",
  "/ws": { target: "ws://127.0.0.1:8000", ws: true },
};

export default defineConfig({
  plugins: [react(), tailwindcss()],
  resolve: {
    alias: {
      "@app": fileURLToPath(new URL("./app", import.meta.url)),
      "@front": fileURLToPath(new URL("./front", import.meta.url)),
    },
  },
  // In development the page's own origin serves the API, as the service does for its web build.
  server: { proxy: serviceProxy },
  preview: { proxy: serviceProxy },
  build: {
    outDir: "build/front",
    emptyOutDir: true,
    chunkSizeWarningLimit: 4096,
  },
  test: {
    environment: "jsdom",
    include: ["app/**/*.test.{ts,tsx}", "front/**/*.test.{ts,tsx}"],
    setupFiles: ["front/test-setup.ts"],
    restoreMocks: true,
  },
});
