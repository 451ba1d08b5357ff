#!/usr/bin/env bash
# Starts the local service on 127.0.0.1:8000, then the desktop window; closing the window stops the service.
set -euo pipefail
cd "$(dirname "$0")/.."
server=build/bin/orvella-server
shell=build/bin/orvella
pid=""
if [[ -x "$server" ]]; then
  "$server" --host 127.0.0.1 --port 8000 --dev --web-root build/front &
  pid=$!
  trap '[[ -n "$pid" ]] && kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null || true' EXIT
  for _ in $(seq 100); do
    curl -fsS -o /dev/null http://127.0.0.1:8000/api/desktop-version/ 2>/dev/null && break
    kill -0 "$pid" 2>/dev/null || { echo "run: orvella-server did not start" >&2; exit 1; }
    sleep 0.1
  done
fi
"$shell" "$@"
