#!/usr/bin/env bash
# Runs every suite, keeps going after a failure, and exits non-zero when any suite failed.
set -uo pipefail
cd "$(dirname "$0")/.."
export TZ=UTC

passed=0
failed=0
failed_names=()
run_suite() {
  local name=$1
  shift
  echo "=== suite: $name"
  if "$@"; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    failed_names+=("$name")
  fi
}

run_suite "code checks" bash scripts/check-code.sh
run_suite "C++ units (ctest)" ctest --test-dir build/cmake --output-on-failure --timeout 300 -j2
run_suite "UI units (vitest)" npx vitest run
for suite in scripts/test-*.sh; do
  [[ -e "$suite" ]] || continue
  run_suite "$(basename "$suite" .sh)" bash "$suite"
done

echo
((failed == 0)) || echo "failed suites: ${failed_names[*]}"
echo "suites: $passed passed, $failed failed"
((failed == 0))
