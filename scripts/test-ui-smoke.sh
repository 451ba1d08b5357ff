#!/usr/bin/env bash
# Browser smoke check of the UI build: headless Chromium against the real service (or vite preview
# when the service is not built), signed-out routing and the signed-in frame with its sidebar.
set -euo pipefail
cd "$(dirname "$0")/.."
if [[ ! -f build/front/index.html ]]; then
  npx vite build --logLevel warn
fi
timeout 180 node e2e/smoke/smoke.mjs
