#!/usr/bin/env bash
# Static checks a reviewer would run: types, lint, formatting. Cheap, so `make test` runs them first.
set -uo pipefail
cd "$(dirname "$0")/.."

status=0
step() {
  echo "--- $1"
  shift
  "$@" || status=1
}

step "type check (tsc)" npx tsc --noEmit -p tsconfig.json
step "lint (ESLint)" npx eslint --max-warnings 0 .
step "UI imports: allowed arrows, no cycle (dependency-cruiser)" npx depcruise --config .dependency-cruiser.cjs --output-type err front app
step "UI formatting (Prettier)" npx prettier --check --log-level warn app front e2e scripts eslint.config.js .dependency-cruiser.cjs vite.config.ts
step "C++ formatting (clang-format)" bash -c "git ls-files -z '*.cpp' '*.h' | xargs -0 -r clang-format --dry-run --Werror"
step "C++ includes without ../ (server, shell)" bash -c "! git grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<\"][^\">]*\.\./' -- 'server/*.cpp' 'server/*.h' 'shell/*.cpp' 'shell/*.h' || { echo 'include these by their path from the include root (e.g. \"http/router.h\"), not with ../' >&2; false; }"
exit "$status"
