#!/usr/bin/env bash
# The service on PostgreSQL beside SQLite (not a test). Same loads as bench-server.sh and
# bench-server-stats.sh: GET current and switch under 50 connections (requests per second, p50,
# p99), and the median of statistics of a year (one user, 20 000 entries, 100 activities, 8
# areas) on each engine; then, on PostgreSQL only, the time for a switch made through one
# instance to reach 20 sockets held by another (beside the same instance), and the switch
# throughput of two and of four instances on one database against one instance (200 users, the
# live relay on). The statistics are timed before any switch load: every switch adds an entry, and
# 10 s of switches on SQLite would add some 300 000 to the year measured. The cluster keeps fsync
# on. ORVELLA_SERVER_BIN overrides the binary; BENCH_SECONDS sets each wrk run (default 10).
set -euo pipefail
cd "$(dirname "$0")/.."
BIN=${ORVELLA_SERVER_BIN:-$PWD/build/bin/orvella-server}
DURATION=${BENCH_SECONDS:-10}
PY=/usr/bin/python3
[[ -x $PY ]] || PY=python3

# Short: the cluster's Unix socket lives in it.
work=$(mktemp -d /tmp/orvella-bench-pg.XXXXXX)
# The cluster's server runs as the postgres user when this runs as root: it must reach the folder.
chmod 755 "$work"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null && wait "$p" 2>/dev/null || true; done
  bash scripts/pg-cluster.sh stop "$work/pg" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

url=$(bash scripts/pg-cluster.sh start "$work/pg" --durable)
head -c 48 /dev/urandom | base64 -w0 >"$work/token_secret"
chmod 600 "$work/token_secret"

# start NAME ARGS...: runs an instance and sets base_NAME and pid_NAME.
start() {
  local name=$1
  shift
  mkdir -p "$work/$name"
  "$BIN" --host 127.0.0.1 --port 0 --data-dir "$work/$name" --token-secret-file "$work/token_secret" \
    "$@" >"$work/$name/out.log" 2>"$work/$name/err.log" &
  local pid=$!
  pids+=("$pid")
  for _ in $(seq 100); do
    grep -q 'listening on' "$work/$name/out.log" && break
    sleep 0.1
  done
  local base
  base=$(sed -n 's/.*listening on \(http[^ ]*\).*/\1/p' "$work/$name/out.log" | head -n1)
  [[ -n $base ]] || { echo "instance $name did not start" >&2; cat "$work/$name/err.log" >&2; exit 1; }
  printf -v "base_$name" '%s' "$base"
  printf -v "pid_$name" '%s' "$pid"
}
stop() { # NAME
  local pid_var="pid_$1"
  kill "${!pid_var}"
  wait "${!pid_var}" 2>/dev/null || true
}
json_field() { $PY -c "import json,sys; d=json.load(sys.stdin); print(eval('d'+sys.argv[1]))" "$1"; }
signup() { # base email
  curl -sS -X POST "$1/api/auth/signup/" -H 'Content-Type: application/json' --data \
    "{\"email\":\"$2\",\"password\":\"bench password 1\",\"password_confirm\":\"bench password 1\",\"turnstile_token\":\"x\",\"timezone\":\"Europe/Berlin\"}" |
    json_field "['tokens']['access']"
}
api() { # base token method path [body]
  curl -sS -X "$3" "$1/api/$4" -H "Authorization: Bearer $2" -H 'Content-Type: application/json' ${5:+--data "$5"}
}

# The statistics catalogue of bench-server-stats.sh: 8 areas, 100 activities with shares and goals.
seed() { # base token -> prints the activity ids
  local areas=() i a b assign
  for i in $(seq 0 7); do
    areas+=("$(api "$1" "$2" POST areas/ "{\"name\":\"Area $i\",\"color\":\"#1${i}1${i}1${i}\"}" | json_field "['id']")")
  done
  for i in $(seq 0 99); do
    a=${areas[$((i % 8))]}
    b=${areas[$(((i + 3) % 8))]}
    if ((i % 3 == 0)); then assign="[{\"area_id\":$a,\"percentage\":60},{\"area_id\":$b,\"percentage\":40}]"
    elif ((i % 3 == 1)); then assign="[{\"area_id\":$a,\"percentage\":100}]"
    else assign="[]"; fi
    api "$1" "$2" POST activities/ "{\"name\":\"Activity $i\",\"trackable\":true,\"assignments\":$assign,\"goal\":{\"goalType\":\"minimum\",\"targetMinutes\":30,\"periodType\":\"daily\"}}" |
      json_field "['id']"
  done
}
# 20 000 entries of 25 minutes every 26 minutes up to two days ago, for user 1 (both engines).
entries_sql() { # first-activity-id
  local now_ms=$(($(date +%s) * 1000)) day_ms=86400000
  local busy_start=$(((now_ms / day_ms - 2) * day_ms))
  echo "INSERT INTO time_entries (user_id, activity_id, start_ms, end_ms, created_at, updated_at)"
  echo "WITH RECURSIVE n(i) AS (SELECT CAST(0 AS BIGINT) UNION ALL SELECT i + 1 FROM n WHERE i < 19999)"
  echo "SELECT 1, $1 + (i * 37) % 100, $busy_start - (20000 - i) * 1560000,"
  echo "       $busy_start - (20000 - i) * 1560000 + 1500000, $now_ms, $now_ms FROM n;"
}

load_before=$(uptime | sed 's/.*load average: //')

# SQLite: seed through the service, entries straight into the file while it is stopped.
start sqlite
tok_sqlite=$(signup "$base_sqlite" bench@example.com)
mapfile -t acts_sqlite < <(seed "$base_sqlite" "$tok_sqlite")
stop sqlite
entries_sql "${acts_sqlite[0]}" | sqlite3 "$work/sqlite/orvella.db"
start sqlite

# PostgreSQL: two instances on one database; entries straight into the database.
start a --database "$url"
start b --database "$url"
start c --database "$url"
start d --database "$url"
tok_pg=$(signup "$base_a" bench@example.com)
mapfile -t acts_pg < <(seed "$base_a" "$tok_pg")
entries_sql "${acts_pg[0]}" | psql -q "$url" >/dev/null

run_wrk() { # url token [script] [connections]: prints "rps p50 p99"
  local out
  out=$(wrk -t1 -c"${4:-50}" -d"${DURATION}s" --latency -H "Authorization: Bearer $2" ${3:+-s "$3"} "$1")
  if grep -q 'Non-2xx' <<<"$out"; then echo "warning: $1: $(grep 'Non-2xx' <<<"$out")" >&2; fi
  awk '/Requests\/sec/ {rps=$2} /^ +50%/ {p50=$2} /^ +99%/ {p99=$2} END {print rps, p50, p99}' <<<"$out"
}
switch_lua() { # file token id1 id2
  cat >"$1" <<LUA
local ids = {$3, $4}
local n = 0
request = function()
  n = n + 1
  return wrk.format("POST", "/api/time-tracking/switch/",
    {["Content-Type"] = "application/json", ["Authorization"] = "Bearer $2"},
    '{"activity_id":' .. ids[n % 2 + 1] .. '}')
end
LUA
}
year_median() { # base token
  local today
  today=$(date -u +%F)
  wrk -t1 -c1 -d"$((DURATION / 2 + 1))s" --latency -H "Authorization: Bearer $2" \
    "$1/api/statistics/?group_by=activity&period_type=year&date=$today&week_start_day=1&percentage_base=assigned_only" |
    awk '$1 == "50%" {print $2}'
}

declare -A figures
for engine in sqlite pg; do
  if [[ $engine == sqlite ]]; then base=$base_sqlite tok=$tok_sqlite; acts=("${acts_sqlite[@]}")
  else base=$base_a tok=$tok_pg; acts=("${acts_pg[@]}"); fi
  api "$base" "$tok" POST time-tracking/start/ "{\"activity_id\":${acts[0]}}" >/dev/null
  switch_lua "$work/switch-$engine.lua" "$tok" "${acts[1]}" "${acts[2]}"
  figures[$engine.year]=$(year_median "$base" "$tok")
  figures[$engine.current]=$(run_wrk "$base/api/time-tracking/current/" "$tok")
  figures[$engine.switch]=$(run_wrk "$base/api/time-tracking/switch/" "$tok" "$work/switch-$engine.lua")
done

# Fan-out: 20 sockets of the user on one instance; each switch, made through A, is timed until the
# last socket has its message.
port_a=${base_a##*:}
port_b=${base_b##*:}
read -r fan_same_p50 fan_same_p99 <<<"$($PY scripts/bench_live_socket.py fanout 127.0.0.1 "$port_a" "$port_a" "$tok_pg" "${acts_pg[3]}" "${acts_pg[4]}")"
read -r fan_cross_p50 fan_cross_p99 <<<"$($PY scripts/bench_live_socket.py fanout 127.0.0.1 "$port_b" "$port_a" "$tok_pg" "${acts_pg[3]}" "${acts_pg[4]}")"

# One, two and four instances: switches of 200 users, each request for the next user in turn, 50
# connections shared out among the instances.
# (A plain `wait` would wait for the instances too.)
signing=()
for i in $(seq 200); do
  (
    t=$(signup "$base_a" "user$i@example.com")
    x=$(api "$base_a" "$t" POST activities/ '{"name":"X"}' | json_field "['id']")
    y=$(api "$base_a" "$t" POST activities/ '{"name":"Y"}' | json_field "['id']")
    echo "{\"$t\", $x, $y}" >"$work/user$i"
  ) &
  signing+=($!)
  if ((i % 10 == 0)); then
    wait "${signing[@]}"
    signing=()
  fi
done
users=()
for i in $(seq 200); do users+=("$(cat "$work/user$i")"); done
cat >"$work/users.lua" <<LUA
local users = {$(IFS=,; echo "${users[*]}")}
local n = math.random(#users)
request = function()
  n = n + 1
  local u = users[n % #users + 1]
  return wrk.format("POST", "/api/time-tracking/switch/",
    {["Content-Type"] = "application/json", ["Authorization"] = "Bearer " .. u[1]},
    '{"activity_id":' .. u[math.floor(n / #users) % 2 + 2] .. '}')
end
LUA
spread() { # instance... : switch req/s of all together, 50 connections shared out
  local names=("$@") k=0 w=() total
  for name in "${names[@]}"; do
    local b="base_$name"
    run_wrk "${!b}/api/time-tracking/switch/" "" "$work/users.lua" $((50 / ${#names[@]})) >"$work/spread-$name.out" &
    w+=($!)
  done
  wait "${w[@]}"
  total=0
  for name in "${names[@]}"; do total=$($PY -c "print($total + float(open('$work/spread-$name.out').read().split()[0]))"); done
  printf '%.2f' "$total"
}
one_rps=$(spread a)
two_rps=$(spread a b)
four_rps=$(spread a b c d)

row() { # label "rps p50 p99" "rps p50 p99"
  read -r r1 p1 q1 <<<"$2"
  read -r r2 p2 q2 <<<"$3"
  printf '  %-30s SQLite %9s req/s p50 %-8s p99 %-8s | PostgreSQL %9s req/s p50 %-8s p99 %-8s\n' \
    "$1" "$r1" "$p1" "$q1" "$r2" "$p2" "$q2"
}
echo "orvella-server on SQLite and on PostgreSQL 15 (fsync on), 50 connections, ${DURATION}s each"
echo "(no core pinning: five services and the database share the machine; load average before: $load_before)"
ratio() { $PY -c "print(f'{$1 / $2:.2f}')"; }
rps_ratio() { ratio "${1%% *}" "${2%% *}"; }
row "GET time-tracking/current/" "${figures[sqlite.current]}" "${figures[pg.current]}"
printf '  %-30s PostgreSQL / SQLite %s x (goal >= 0.5 x)\n' "" "$(rps_ratio "${figures[pg.current]}" "${figures[sqlite.current]}")"
row "POST time-tracking/switch/" "${figures[sqlite.switch]}" "${figures[pg.switch]}"
printf '  %-30s PostgreSQL / SQLite %s x (goal >= 0.25 x)\n' "" "$(rps_ratio "${figures[pg.switch]}" "${figures[sqlite.switch]}")"
printf '  %-30s SQLite median %-8s | PostgreSQL median %-8s (goal <= 5 ms)\n' "statistics/ by activity, year" \
  "${figures[sqlite.year]}" "${figures[pg.year]}"
echo "PostgreSQL, several instances on one database"
printf '  %-52s p50 %-9s p99 %s\n' "switch reaching 20 sockets on the same instance" "$fan_same_p50" "$fan_same_p99"
printf '  %-52s p50 %-9s p99 %s\n' "switch through A reaching 20 sockets on B" "$fan_cross_p50" "$fan_cross_p99"
printf '  %-52s %s req/s\n' "switch, 200 users, 50 connections, one instance" "$one_rps"
printf '  %-52s %s req/s (%s x, goal >= 1.8 x)\n' "  two instances" "$two_rps" "$(ratio "$two_rps" "$one_rps")"
printf '  %-52s %s req/s (%s x, goal >= 3.2 x)\n' "  four instances" "$four_rps" "$(ratio "$four_rps" "$one_rps")"
echo "load average after: $(uptime | sed 's/.*load average: //')"
