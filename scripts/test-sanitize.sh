#!/usr/bin/env bash
# The service's C++ tests under AddressSanitizer and UndefinedBehaviorSanitizer (`make sanitize`):
# a build of its own in build/sanitize, then CTest on SQLite and the PostgreSQL suites
# (scripts/test-server-pg.sh) on that build. The service processes the tests start write their
# standard error to files that go with the test's folder, so every sanitized process reports into
# build/sanitize/reports instead; any report there fails the run.
set -uo pipefail
cd "$(dirname "$0")/.."
export TZ=UTC

build=build/sanitize
jobs=${JOBS:-$(nproc)}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVELLA_SANITIZE=ON \
  -DORVELLA_BUILD_SHELL=OFF >/dev/null || exit 1
cmake --build "$build" -j "$jobs" || exit 1

reports=$PWD/$build/reports
rm -rf "$reports"
mkdir -p "$reports"
export ASAN_OPTIONS=log_path=$reports/asan:detect_leaks=1
export UBSAN_OPTIONS=log_path=$reports/ubsan:print_stacktrace=1
export LSAN_OPTIONS=log_path=$reports/lsan

status=0
ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 600 || status=1
ORVELLA_BUILD_DIR=$build bash scripts/test-server-pg.sh || status=1

if compgen -G "$reports/*" >/dev/null; then
  echo "test-sanitize: the sanitizers reported:" >&2
  cat "$reports"/* >&2
  status=1
fi
exit $status
