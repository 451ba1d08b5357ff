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
# The transport's, the store engines' and the write path's files, under .clang-tidy's bug,
# performance and analyzer checks. A fixed list: the rest of the service has findings of its own
# still to clear. It needs the main build's compile commands, which configuring alone writes.
tidy_files=(server/http/body_budget.cpp server/http/cors.cpp server/http/http_server.cpp
  server/http/http_session.cpp server/http/request_log.cpp server/http/request_target.cpp
  server/http/router.cpp server/http/static_files.cpp server/http/routes_accounts.cpp
  server/http/routes_data.cpp server/store/db.cpp server/store/sqlite_db.cpp
  server/store/pg_db.cpp server/app/live_hub.cpp server/app/read_pool.cpp
  server/app/write_batcher.cpp server/domain/accounts_store.cpp server/domain/activities_store.cpp
  server/domain/areas_store.cpp server/domain/tiles_store.cpp server/domain/sessions_store.cpp
  server/domain/entries_store.cpp server/domain/edit_log_store.cpp
  server/domain/offline_ledger_store.cpp server/domain/import_store.cpp
  server/domain/export_store.cpp server/domain/accounts.cpp server/domain/activities.cpp
  server/domain/areas.cpp server/domain/catalogue_records.cpp server/domain/edit_log.cpp
  server/domain/sessions.cpp server/http/accounts_json.cpp server/http/sessions_json.cpp
  server/http/catalogue_json.cpp server/http/entries_json.cpp)
clang_tidy() {
  if [ ! -f build/cmake/compile_commands.json ]; then
    cmake -S . -B build/cmake -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null || return 1
  fi
  # Each file's count of warnings from headers it does not report is noise on stderr.
  printf '%s\0' "${tidy_files[@]}" |
    xargs -0 -n 1 -P "$(nproc)" clang-tidy-14 -p build/cmake --quiet 2> >(grep -v 'warnings generated\.$' >&2)
}
step "C++ bug and performance checks (clang-tidy, transport, store, write path, store functions)" clang_tidy
exit "$status"
