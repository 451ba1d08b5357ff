#!/usr/bin/env bash
# Where a switch on PostgreSQL spends its time (not a test, not a figure): one instance on a
# throwaway durable cluster with pg_stat_statements, 50 connections switching for one user for
# DURATION seconds (10), then each statement's calls, rows and server time, and the WAL syncs.
# Statements per switch = calls / requests; what the server time does not explain is round trips.
# ORVELLA_SERVER_BIN overrides the binary.
set -euo pipefail
cd "$(dirname "$0")/.."
BIN=${ORVELLA_SERVER_BIN:-$PWD/build/bin/orvella-server}
DURATION=${DURATION:-10}
PY=/usr/bin/python3
[[ -x $PY ]] || PY=python3

work=$(mktemp -d /tmp/orvella-profile-pg.XXXXXX)
chmod 755 "$work"
pid=""
cleanup() {
  [[ -n $pid ]] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null || true
  bash scripts/pg-cluster.sh stop "$work/pg" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

url=$(bash scripts/pg-cluster.sh start "$work/pg" --durable)
psql -q "$url" -c "ALTER SYSTEM SET shared_preload_libraries = 'pg_stat_statements'" \
  -c "ALTER SYSTEM SET track_wal_io_timing = on"
pg_bin=$(dirname "$(ls /usr/lib/postgresql/*/bin/pg_ctl | tail -n1)")
as_owner() { if ((EUID == 0)); then runuser -u postgres -- "$@"; else "$@"; fi; }
as_owner "$pg_bin/pg_ctl" -D "$work/pg/pgdata" -w -l "$work/pg/pg.log" restart >/dev/null
psql -q "$url" -c "CREATE EXTENSION pg_stat_statements" \
  -c "ALTER SYSTEM SET pg_stat_statements.track_planning = on" -c "SELECT pg_reload_conf()" >/dev/null

mkdir -p "$work/data"
"$BIN" --host 127.0.0.1 --port 0 --data-dir "$work/data" --database "$url" >"$work/out.log" 2>"$work/err.log" &
pid=$!
for _ in $(seq 100); do
  grep -q 'listening on' "$work/out.log" && break
  sleep 0.1
done
base=$(sed -n 's/.*listening on \(http[^ ]*\).*/\1/p' "$work/out.log" | head -n1)
[[ -n $base ]] || { echo "the service did not start" >&2; cat "$work/err.log" >&2; exit 1; }
json_field() { $PY -c "import json,sys; d=json.load(sys.stdin); print(eval('d'+sys.argv[1]))" "$1"; }
token=$(curl -sS -X POST "$base/api/auth/signup/" -H 'Content-Type: application/json' --data \
  '{"email":"bench@example.com","password":"bench password 1","password_confirm":"bench password 1","turnstile_token":"x","timezone":"Europe/Berlin"}' |
  json_field "['tokens']['access']")
activity() {
  curl -sS -X POST "$base/api/activities/" -H "Authorization: Bearer $token" \
    -H 'Content-Type: application/json' --data "{\"name\":\"$1\"}" | json_field "['id']"
}
a=$(activity Reading)
b=$(activity Writing)
cat >"$work/switch.lua" <<LUA
local ids = {$a, $b}
local n = 0
request = function()
  n = n + 1
  return wrk.format("POST", "/api/time-tracking/switch/",
    {["Content-Type"] = "application/json", ["Authorization"] = "Bearer $token"},
    '{"activity_id":' .. ids[n % 2 + 1] .. '}')
end
LUA

psql -q "$url" -c "SELECT pg_stat_statements_reset()" -c "SELECT pg_stat_reset_shared('wal')" >/dev/null
echo "load average: $(uptime | sed 's/.*load average: //')"
wrk -t1 -c50 -d"${DURATION}s" --latency -s "$work/switch.lua" "$base/api/time-tracking/switch/" |
  grep -E 'Requests/sec|^ +(50|99)%|Non-2xx'
psql "$url" -c "SELECT calls, rows, round(total_plan_time::numeric, 1) AS plan_ms,
    round(total_exec_time::numeric, 1) AS exec_ms, round(mean_exec_time::numeric * 1000, 1) AS mean_us,
    left(regexp_replace(query, '\s+', ' ', 'g'), 90) AS statement
  FROM pg_stat_statements WHERE query NOT LIKE '%pg_stat%' ORDER BY calls DESC, total_exec_time DESC LIMIT 20"
psql "$url" -c "SELECT wal_records, wal_sync, round(wal_sync_time::numeric, 1) AS sync_ms FROM pg_stat_wal"
