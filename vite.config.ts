import { defineConfig } from "vite";
import react from "@vitejs/plugin-react";
import tailwindcss from "@tailwindcss/vite";
import { fileURLToPath } from "node:url";
import { readdirSync, readFileSync } from "node:fs";
import type { Plugin } from "vite";

const serviceProxy = {
  "/api": "http://127.0.0.1:8000",
  "/ws": { target: "ws://127.0.0.1:8000", ws: true },
};

// react-router's package points every import at its development build; the built app takes the
// production one (no dev warnings, ~5 kB less in the first page's script). Both entries share its
// chunks, so the router's context stays one object.
const routerProduction = fileURLToPath(new URL("./node_modules/react-router/dist/production/", import.meta.url));

export default defineConfig(({ command }) => ({
  plugins: [react(), tailwindcss(), pomodoroSounds()],
  resolve: {
    alias: [
      { find: "@app", replacement: fileURLToPath(new URL("./app", import.meta.url)) },
      { find: "@front", replacement: fileURLToPath(new URL("./front", import.meta.url)) },
      ...(command === "build"
        ? [
            { find: /^react-router$/, replacement: `${routerProduction}index.mjs` },
            { find: /^react-router\/dom$/, replacement: `${routerProduction}dom-export.mjs` },
          ]
        : []),
    ],
  },
  // In development the page's own origin serves the API, as the service does for its web build.
  server: { proxy: serviceProxy },
  preview: { proxy: serviceProxy },
  build: {
    outDir: "build/front",
    emptyOutDir: true,
    chunkSizeWarningLimit: 4096,
    // .vite/manifest.json: scripts/bundle-sizes.mjs reads which chunk serves which route.
    manifest: true,
  },
  test: {
    environment: "jsdom",
    include: ["app/**/*.test.{ts,tsx}", "front/**/*.test.{ts,tsx}"],
    setupFiles: ["front/test-setup.ts"],
    restoreMocks: true,
    // Two cores run every suite at once in CI: allow a slow first render rather than flake.
    testTimeout: 20_000,
  },
}));

// The pomodoro's clips live in front/sounds/ and are served as "/sounds/<id>.mp3", in the build
// and by the development server.
function pomodoroSounds(): Plugin {
  const dir = fileURLToPath(new URL("./front/sounds", import.meta.url));
  const clips = () => readdirSync(dir).filter((name) => /^[a-z-]+\.mp3$/.test(name));
  return {
    name: "orvella-pomodoro-sounds",
    generateBundle() {
      for (const name of clips()) {
        this.emitFile({ type: "asset", fileName: `sounds/${name}`, source: readFileSync(`${dir}/${name}`) });
      }
    },
    configureServer(server) {
      server.middlewares.use((req, res, next) => {
        const name = /^\/sounds\/([a-z-]+\.mp3)$/.exec(req.url ?? "")?.[1];
        if (!name || !clips().includes(name)) return next();
        res.setHeader("Content-Type", "audio/mpeg");
        res.end(readFileSync(`${dir}/${name}`));
      });
    },
  };
}
