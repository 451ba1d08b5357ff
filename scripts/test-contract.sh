#!/usr/bin/env bash
# The UI's service client against the real orvella-server: every client method once, each answer
# checked by the client's own schemas. ORVELLA_SERVER_BIN overrides the server binary.
set -uo pipefail
cd "$(dirname "$0")/.."

export ORVELLA_SERVER_BIN="${ORVELLA_SERVER_BIN:-build/bin/orvella-server}"
# The service wants a web root to serve; the contract reads none of it.
export ORVELLA_WEB_ROOT="${ORVELLA_WEB_ROOT:-build/front}"
export TZ=UTC

if [[ ! -x "$ORVELLA_SERVER_BIN" ]]; then
  echo "test-contract: missing server binary $ORVELLA_SERVER_BIN" >&2
  exit 1
fi

exec timeout --kill-after=10 300 npx vitest run --config e2e/contract/vitest.config.ts "$@"
