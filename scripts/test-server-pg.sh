#!/usr/bin/env bash
# The service's store tests, black-box service tests and the client contract, run again with the
# data in PostgreSQL: a throwaway cluster in a temporary folder, stopped at the end whatever
# happens. ORVELLA_BUILD_DIR picks the build (build/cmake).
set -uo pipefail
cd "$(dirname "$0")/.."
export TZ=UTC

build=${ORVELLA_BUILD_DIR:-build/cmake}
server_bin=${ORVELLA_SERVER_BIN:-$build/bin/orvella-server}
[[ -x "$server_bin" ]] || server_bin=build/bin/orvella-server
if [[ ! -d "$build" || ! -x "$server_bin" ]]; then
  echo "test-server-pg: no service build in $build" >&2
  exit 1
fi

cluster=$(mktemp -d /tmp/orvella-pg.XXXXXX)
trap 'bash scripts/pg-cluster.sh stop "$cluster"; rm -rf "$cluster"' EXIT
url=$(bash scripts/pg-cluster.sh start "$cluster") || exit 1
echo "test-server-pg: PostgreSQL at $url"

status=0
# The tests that touch the store: its own units and every test that starts the real service.
tests='^(Engines/Store|Schema|Placeholders|OpenTarget)\.|Service|Instances|Health|Postgres'
ORVELLA_TEST_DATABASE_URL=$url ctest --test-dir "$build" -R "$tests" --output-on-failure \
  --timeout 300 -j2 || status=1

# The contract's service gets a database of its own.
contract_db=contract_$$
psql -q -v ON_ERROR_STOP=1 "$url" -c "CREATE DATABASE $contract_db" || status=1
contract_url=${url/\/postgres\?//$contract_db?}
ORVELLA_SERVER_BIN=$server_bin ORVELLA_DATABASE=$contract_url bash scripts/test-contract.sh ||
  status=1
exit $status
