#!/usr/bin/env bash
# Desktop end-to-end: the real orvella binary under Xvfb and openbox, driven through WebKitWebDriver,
# on a private session bus. ORVELLA_BIN overrides the binary (default build/bin/orvella); screenshots go
# to build/e2e-desktop/shots (ORVELLA_DESKTOP_SHOTS overrides).
set -euo pipefail
cd "$(dirname "$0")/.."
export PYTHONDONTWRITEBYTECODE=1
export ORVELLA_BIN=${ORVELLA_BIN:-$PWD/build/bin/orvella}
if [[ ! -x "$ORVELLA_BIN" ]]; then
  echo "test-desktop: $ORVELLA_BIN is missing; run make build first" >&2
  exit 1
fi
# Each run's screenshots replace the last run's, so a stale failure picture never misleads.
[[ -n "${ORVELLA_DESKTOP_SHOTS:-}" ]] || rm -rf build/e2e-desktop/shots
# Debian's python3 carries python3-gi; another python3 first on PATH would not.
exec timeout 600 dbus-run-session -- /usr/bin/python3 -m unittest discover -s e2e/desktop -p '*_test.py' "$@"
