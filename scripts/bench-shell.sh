#!/usr/bin/env bash
# Desktop shell benchmarks (not a test): cold start to first paint and memory against surf on the
# same WebKitGTK and UI build (with the phases on the way and memory per process), exec to the board
# drawn with the running tile for a signed-in user, what the tray costs, wakeups per second of a
# signed-in shell with an activity running (window shown with its animations playing, then resting
# after a quiet minute, then hidden), the installed (stripped)
# binary's size against the asset payload, asset requests per second, and memory growth over
# BENCH_GROWTH_MINUTES (3).
# ORVELLA_BIN overrides the binary (default build/bin/orvella), ORVELLA_ASSET_BLOB the payload and so
# the build folder installed from; BENCH_RUNS, BENCH_SETTLE_SECONDS, BENCH_IDLE_SECONDS tune it.
# BENCH_ONLY=start or BENCH_ONLY=idle runs only the start or the signed-in idle figures.
# BENCH_LONG_MINUTES=30 runs the long mode instead: idle memory growth with an activity running.
set -euo pipefail
cd "$(dirname "$0")/.."
export PYTHONDONTWRITEBYTECODE=1
export ORVELLA_BIN=${ORVELLA_BIN:-$PWD/build/bin/orvella}
export ORVELLA_ASSET_BLOB=${ORVELLA_ASSET_BLOB:-$PWD/build/cmake/shell/generated/assets.bin}
exec dbus-run-session -- /usr/bin/python3 shell/bench/bench_shell.py
