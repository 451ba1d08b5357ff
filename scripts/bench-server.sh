#!/usr/bin/env bash
# Service benchmarks (not a test): requests per second and p50/p99 latency of current,
# activities/ (200 activities with area shares and goals) and switch under 50 concurrent
# connections; p99 time for a switch to reach 20 other sockets of the same user; and two limits as
# ratios: nginx serving the same JSON bytes as a static file, and the raw SQLite commit rate of the
# switch's write with the same pragmas (and that write's own p99 at the switch's fixed rate, the
# disk's floor for it); and the service's resident size per open live socket
# (1 000 idle, signed-in sockets). Each figure is printed beside its ratio and goal. The service
# runs on core 0, the load on core 1. ORVELLA_SERVER_BIN overrides the binary; BENCH_SECONDS sets
# each wrk run (default 10).
set -euo pipefail
cd "$(dirname "$0")/.."
BIN=${ORVELLA_SERVER_BIN:-$PWD/build/bin/orvella-server}
DURATION=${BENCH_SECONDS:-10}
PY=/usr/bin/python3
[[ -x $PY ]] || PY=python3

work=$(mktemp -d)
server_pid=""
nginx_pid=""
cleanup() {
  [[ -n $server_pid ]] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null || true
  [[ -n $nginx_pid ]] && kill "$nginx_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/data"
# A thousand live sockets need more descriptors than the usual soft limit.
ulimit -n "$(ulimit -Hn)" 2>/dev/null || true
load_before=$(uptime | sed 's/.*load average: //')
taskset -c 0 "$BIN" --host 127.0.0.1 --port 0 --data-dir "$work/data" >"$work/out.log" 2>/dev/null &
server_pid=$!
for _ in $(seq 100); do
  grep -q 'listening on' "$work/out.log" && break
  sleep 0.1
done
base=$(sed -n 's/.*listening on \(http[^ ]*\).*/\1/p' "$work/out.log" | head -n1)
[[ -n $base ]] || { echo "the service did not start" >&2; exit 1; }

json_field() { $PY -c "import json,sys; d=json.load(sys.stdin); print(eval('d'+sys.argv[1]))" "$1"; }
token=$(curl -sS -X POST "$base/api/auth/signup/" -H 'Content-Type: application/json' --data \
  '{"email":"bench@example.com","password":"bench password 1","password_confirm":"bench password 1","turnstile_token":"x","timezone":"UTC"}' |
  json_field "['tokens']['access']")
auth="Authorization: Bearer $token"
# A catalogue as people keep one: six areas; two of every three activities share their time over
# one or two areas, and each carries a goal (daily, weekly with a schedule, or monthly).
post() { curl -sS -X POST "$base/api/$1" -H "$auth" -H 'Content-Type: application/json' --data "$2"; }
areas=()
for i in $(seq 0 5); do
  areas+=("$(post areas/ "{\"name\":\"Area $i\",\"color\":\"#2${i}6${i}a${i}\"}" | json_field "['id']")")
done
goals=(
  '{"goalType":"minimum","targetMinutes":30,"periodType":"daily"}'
  '{"goalType":"maximum","targetMinutes":300,"periodType":"weekly","customSchedule":{"type":"weekly","schedule":{"monday":60,"wednesday":60,"friday":180}}}'
  '{"goalType":"minimum","targetMinutes":300,"periodType":"monthly","customSchedule":{"type":"monthly","schedule":{"1":120,"15":120,"last":60}}}'
)
ids=()
for i in $(seq 200); do
  a=${areas[$((i % 6))]}
  b=${areas[$(((i + 2) % 6))]}
  case $((i % 3)) in
    0) assign="[{\"area_id\":$a,\"percentage\":70},{\"area_id\":$b,\"percentage\":30}]" ;;
    1) assign="[{\"area_id\":$a,\"percentage\":100}]" ;;
    *) assign="[]" ;;
  esac
  ids+=("$(post activities/ "{\"name\":\"Activity $i\",\"icon\":\"icon:book\",\"icon_color\":\"#3b82f6\",\"assignments\":$assign,\"goal\":${goals[$((i % 3))]}}" |
    json_field "['id']")")
done
curl -sS -o /dev/null -X POST "$base/api/time-tracking/start/" -H "$auth" -H 'Content-Type: application/json' \
  --data "{\"activity_id\":${ids[0]}}"

# wrk <url> [script]: prints "rps p50 p99".
run_wrk() {
  local out
  out=$(taskset -c 1 wrk -t1 -c50 -d"${DURATION}s" --latency -H "$auth" ${2:+-s "$2"} "$1")
  if grep -q 'Non-2xx' <<<"$out"; then echo "warning: $1: $(grep 'Non-2xx' <<<"$out")" >&2; fi
  awk '/Requests\/sec/ {rps=$2} /^ +50%/ {p50=$2} /^ +99%/ {p99=$2} END {print rps, p50, p99}' <<<"$out"
}

cat >"$work/switch.lua" <<LUA
local ids = {${ids[1]}, ${ids[2]}}
local n = 0
request = function()
  n = n + 1
  -- Headers given here replace wrk's -H headers, so the token goes in again.
  return wrk.format("POST", "/api/time-tracking/switch/",
    {["Content-Type"] = "application/json", ["Authorization"] = "Bearer $token"},
    '{"activity_id":' .. ids[n % 2 + 1] .. '}')
end
LUA

read -r cur_rps cur_p50 cur_p99 <<<"$(run_wrk "$base/api/time-tracking/current/")"
read -r act_rps act_p50 act_p99 <<<"$(run_wrk "$base/api/activities/")"
read -r sw_rps sw_p50 sw_p99 <<<"$(run_wrk "$base/api/time-tracking/switch/" "$work/switch.lua")"

# Open-loop load at half of each measured peak: the latency a request sees when the service is
# busy but not saturated, counted from when it was due (wrk's closed loop would hide queueing).
LOADGEN=${ORVELLA_LOADGEN_BIN:-$(dirname "$BIN")/orvella-loadgen}
half() { $PY -c "print(max(1, int(float('$1') / 2)))"; }
fixed_p99() {
  local url=$1 rate=$2
  shift 2
  taskset -c 1 "$LOADGEN" --url "$url" --rate "$rate" --seconds "$DURATION" --connections 50 --header "$auth" "$@" |
    awk '/^latency ms:/ {print $8 "ms"}'
}
cur_half=$(half "$cur_rps")
sw_half=$(half "$sw_rps")
cur_fixed_p99=$(fixed_p99 "$base/api/time-tracking/current/" "$cur_half")
sw_fixed_p99=$(fixed_p99 "$base/api/time-tracking/switch/" "$sw_half" --method POST \
  --header 'Content-Type: application/json' --body "{\"activity_id\":${ids[1]}}" --body "{\"activity_id\":${ids[2]}}")

# The same idle GET while two clients sign in without pause (each sign-in hashes a password).
cat >"$work/login.lua" <<'LUA'
wrk.method = "POST"
wrk.headers["Content-Type"] = "application/json"
wrk.body = '{"email":"bench@example.com","password":"bench password 1"}'
LUA
taskset -c 1 wrk -t1 -c2 -d"$((DURATION + 2))s" -s "$work/login.lua" "$base/api/auth/login/" >"$work/login.out" &
login_pid=$!
sleep 1
signin_p99=$(fixed_p99 "$base/api/time-tracking/current/" 200)
wait "$login_pid" || true
logins=$(awk '/Requests\/sec/ {print $2}' "$work/login.out")

# Fan-out: 20 sockets of the user; each switch is timed until the last socket has its message.
port=${base##*:}
read -r fan_p50 fan_p99 <<<"$(taskset -c 1 $PY scripts/bench_live_socket.py fanout 127.0.0.1 "$port" "$port" "$token" "${ids[3]}" "${ids[4]}")"

# Memory: the service's resident size before and after opening 1 000 signed-in live sockets that
# then stay idle, per socket.
cat >"$work/sockets.py" <<'PY'
import sys, time
from bench_live_socket import open_ws
host, port, token, pid, count = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4], int(sys.argv[5])
def rss_kib():
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
time.sleep(0.5)
before = rss_kib()
sockets = [open_ws(host, port, token) for _ in range(count)]
time.sleep(1)
after = rss_kib()
print(f"{before / 1024:.1f} {after / 1024:.1f} {(after - before) / count:.1f}")
PY
read -r rss_before rss_after rss_per_socket <<<"$(PYTHONPATH=scripts taskset -c 1 $PY "$work/sockets.py" 127.0.0.1 "$port" "$token" "$server_pid" 1000)"

# nginx serving the same bytes as static files, one worker on core 0.
mkdir -p "$work/www/api/time-tracking/current" "$work/www/api/activities" "$work/nginx"
curl -sS -H "$auth" "$base/api/time-tracking/current/" >"$work/www/api/time-tracking/current/index.json"
curl -sS -H "$auth" "$base/api/activities/" >"$work/www/api/activities/index.json"
kill "$server_pid"
wait "$server_pid" 2>/dev/null || true
server_pid=""
nginx_port=$($PY -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
chmod -R a+rX "$work/www"; chmod a+x "$work"
cat >"$work/nginx/nginx.conf" <<NGINX
worker_processes 1;
daemon off;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log;
events { worker_connections 1024; }
http {
  access_log off;
  default_type application/json;
  server {
    listen 127.0.0.1:$nginx_port;
    root $work/www;
    index index.json;
  }
}
NGINX
taskset -c 0 nginx -c "$work/nginx/nginx.conf" -p "$work/nginx" &
nginx_pid=$!
for _ in $(seq 50); do
  curl -fsS -o /dev/null "http://127.0.0.1:$nginx_port/api/activities/" 2>/dev/null && break
  sleep 0.1
done
read -r ng_cur_rps _ _ <<<"$(run_wrk "http://127.0.0.1:$nginx_port/api/time-tracking/current/")"
read -r ng_act_rps _ _ <<<"$(run_wrk "http://127.0.0.1:$nginx_port/api/activities/")"
kill "$nginx_pid"
wait "$nginx_pid" 2>/dev/null || true
nginx_pid=""

# Raw SQLite: the write a switch makes (finish the running row, insert the new one) in one
# transaction, on the service's table and indexes, WAL, synchronous=FULL (the service's pragmas).
commits=2000
{
  echo "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;"
  echo "CREATE TABLE time_entries (id INTEGER PRIMARY KEY, user_id INTEGER NOT NULL, activity_id INTEGER NOT NULL,"
  echo "  start_ms INTEGER NOT NULL, end_ms INTEGER, created_at INTEGER NOT NULL, updated_at INTEGER NOT NULL);"
  echo "CREATE INDEX time_entries_user_start ON time_entries(user_id, start_ms);"
  echo "CREATE INDEX time_entries_activity ON time_entries(activity_id);"
  echo "CREATE UNIQUE INDEX time_entries_one_running ON time_entries(user_id) WHERE end_ms IS NULL;"
  echo "INSERT INTO time_entries(user_id, activity_id, start_ms, created_at, updated_at) VALUES (1, 1, 0, 0, 0);"
  for i in $(seq $commits); do
    echo "BEGIN IMMEDIATE; UPDATE time_entries SET end_ms=$i, updated_at=$i WHERE user_id=1 AND end_ms IS NULL;"
    echo "INSERT INTO time_entries(user_id, activity_id, start_ms, created_at, updated_at) VALUES (1, $((i % 2 + 1)), $i, $i, $i); COMMIT;"
  done
} >"$work/commits.sql"
t0=$(date +%s%N)
taskset -c 0 sqlite3 "$work/raw.db" <"$work/commits.sql" >/dev/null
t1=$(date +%s%N)
sqlite_rate=$($PY -c "print(f'{$commits / (($t1 - $t0) / 1e9):.0f}')")
# The disk's floor for the switch's p99: the same writes at the same fixed rate, grouped into
# commits as the service groups them, with nothing else around them.
mkdir -p "$work/floor"
read -r floor_p50 floor_p99 _ floor_group <<<"$(taskset -c 0 $PY scripts/bench_raw_commit.py "$work/floor" "$sw_half" "$DURATION")"

ratio() { $PY -c "print(f'{float(\"$1\") / float(\"$2\"):.2f}')"; }
# verdict VALUE OP GOAL: whether a figure meets its goal ("ms" suffixes are ignored).
verdict() {
  $PY -c "import sys; v, op, g = float(sys.argv[1].rstrip('ms')), sys.argv[2], float(sys.argv[3]); print('met' if (v >= g if op == '>=' else v <= g) else 'NOT met')" "$1" "$2" "$3"
}
cur_ratio=$(ratio "$cur_rps" "$ng_cur_rps")
act_ratio=$(ratio "$act_rps" "$ng_act_rps")
sw_ratio=$(ratio "$sw_rps" "$sqlite_rate")
echo "orvella-server, 50 connections, ${DURATION}s each (service on core 0, load on core 1; load average before: $load_before)"
printf '  %-44s %10s req/s  p50 %-9s p99 %-9s %5s x nginx        (goal >= 0.6: %s)\n' "GET time-tracking/current/" "$cur_rps" "$cur_p50" "$cur_p99" "$cur_ratio" "$(verdict "$cur_ratio" '>=' 0.6)"
printf '  %-44s %10s req/s  p50 %-9s p99 %-9s %5s x nginx        (goal >= 0.3: %s)\n' "GET activities/ (200, with areas and goals)" "$act_rps" "$act_p50" "$act_p99" "$act_ratio" "$(verdict "$act_ratio" '>=' 0.3)"
printf '  %-44s %10s req/s  p50 %-9s p99 %-9s %5s x raw commit   (goal >= 1.0: %s)\n' "POST time-tracking/switch/" "$sw_rps" "$sw_p50" "$sw_p99" "$sw_ratio" "$(verdict "$sw_ratio" '>=' 1.0)"
printf '  %-44s p99 %-9s (goal <= 5 ms: %s)\n' "GET current at half the peak ($cur_half/s)" "$cur_fixed_p99" "$(verdict "$cur_fixed_p99" '<=' 5)"
printf '  %-44s p99 %-9s (goal <= 5 ms: %s; raw SQLite alone at that rate: p99 %s)\n' "switch at half the peak ($sw_half/s)" "$sw_fixed_p99" "$(verdict "$sw_fixed_p99" '<=' 5)" "$floor_p99"
printf '  %-44s p99 %-9s (goal <= 5 ms: %s)\n' "GET current at 200/s, two clients signing in" "$signin_p99" "$(verdict "$signin_p99" '<=' 5)"
printf '  %-44s p99 %-9s (goal <= 2 ms: %s; p50 %s)\n' "switch reaching 20 other sockets" "$fan_p99" "$(verdict "$fan_p99" '<=' 2)" "$fan_p50"
printf '  %-44s %s KiB per socket (resident %s MiB before, %s MiB after)\n' "1 000 idle signed-in live sockets" "$rss_per_socket" "$rss_before" "$rss_after"
echo "  ($logins sign-ins/s during the sign-in run)"
echo "limits"
echo "  nginx, same bytes as static files: current $ng_cur_rps req/s, activities $ng_act_rps req/s"
echo "  raw SQLite, the switch's write per transaction (WAL, synchronous=FULL): $sqlite_rate commits/s"
echo "  raw SQLite, the same writes due at $sw_half/s, group-committed alone: p50 $floor_p50 p99 $floor_p99 ($floor_group writes per commit)"
