#!/usr/bin/env bash
# Tracking board in headless Chromium on the production build: tap-to-paint latency over 50 taps
# on 60 tiles, and script time per second with one tile running.
set -euo pipefail
cd "$(dirname "$0")/.."
node scripts/bench-ui-board.mjs "${ORVELLA_WEB_ROOT:-build/front}"
