#!/usr/bin/env bash
# Runs every suite, keeps going after a failure, and exits non-zero when any suite failed.
set -uo pipefail
cd "$(dirname "$0")/.."
export TZ=UTC

passed=0
failed=0
failed_names=()
# Each suite's output is kept so the failures can be repeated at the very end, where a log that
# only shows its last lines still names what failed.
log_dir=build/test-logs
rm -rf "$log_dir"
mkdir -p "$log_dir"
run_suite() {
  local name=$1
  shift
  echo "=== suite: $name"
  local log="$log_dir/${name//[^A-Za-z0-9_-]/_}.log"
  if "$@" 2>&1 | tee "$log"; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    failed_names+=("$name")
  fi
}

repeat_failures() {
  local name log
  for name in "${failed_names[@]}"; do
    log="$log_dir/${name//[^A-Za-z0-9_-]/_}.log"
    echo "--- what failed in $name (whole output: $log)"
    # Vitest, CTest, TAP and shell failure lines; the last lines as a fallback.
    grep -E '(FAIL|✗|×|not ok|Failed|FAILED|Error:|AssertionError|expected )' "$log" | tail -n 40 ||
      tail -n 20 "$log"
  done
}

run_suite "code checks" bash scripts/check-code.sh
run_suite "C++ units (ctest)" ctest --test-dir build/cmake --output-on-failure --timeout 300 -j2
run_suite "UI units (vitest)" npx vitest run
for suite in scripts/test-*.sh; do
  [[ -e "$suite" ]] || continue
  run_suite "$(basename "$suite" .sh)" bash "$suite"
done

echo
((failed == 0)) || repeat_failures
((failed == 0)) || echo "failed suites: ${failed_names[*]}"
echo "suites: $passed passed, $failed failed"
((failed == 0))
