#!/usr/bin/env bash
# Browser end-to-end flows: real orvella-server (fresh database per test file) and the production
# UI build served from an origin of its own, as the desktop shell's page has one, so every call
# crosses origins; driven by headless Chromium through playwright-core. Screenshots go under
# build/screenshots/ unless ORVELLA_SHOTS names a folder.
# ORVELLA_SERVER_BIN and ORVELLA_WEB_ROOT override the build outputs for development runs.
set -uo pipefail
cd "$(dirname "$0")/.."

export ORVELLA_SERVER_BIN="${ORVELLA_SERVER_BIN:-build/bin/orvella-server}"
export ORVELLA_WEB_ROOT="${ORVELLA_WEB_ROOT:-build/front}"
export TZ=UTC
# Under faketime (libfaketime) a process started later would begin again at the faked instant:
# the service, the browser and the tests would disagree on the time. Keep one timeline.
if [[ -n "${FAKETIME:-}" ]]; then export FAKETIME_DONT_RESET="${FAKETIME_DONT_RESET:-1}"; fi

if [[ ! -x "$ORVELLA_SERVER_BIN" ]]; then
  echo "test-e2e-browser: missing server binary $ORVELLA_SERVER_BIN" >&2
  exit 1
fi
if [[ ! -f "$ORVELLA_WEB_ROOT/index.html" ]]; then
  echo "test-e2e-browser: missing UI build $ORVELLA_WEB_ROOT/index.html" >&2
  exit 1
fi

# Vitest's forked worker owns the servers and the browser; a hard limit keeps a hung run from
# blocking the other suites, and the process group is ended with it.
exec timeout --kill-after=10 2400 npx vitest run --config e2e/browser/vitest.config.ts "$@"
