#!/usr/bin/env bash
# Service benchmarks for the statistics and edit paths (not a test): median latency of
# statistics/ over a year of data (one user, ~20 000 entries, 100 activities, 8 areas) grouped by
# activity and by area for a day, a month and a year; sync-offline with 1 000 and 10 000
# segments; by-date for a busy day; history of 60 days. Each figure is printed beside its goal.
# ORVELLA_SERVER_BIN overrides the binary (default build/bin/orvella-server); BENCH_SECONDS sets
# the time per GET measurement, BENCH_RUNS the sync runs.
set -euo pipefail
cd "$(dirname "$0")/.."
BIN=${ORVELLA_SERVER_BIN:-$PWD/build/bin/orvella-server}
SECONDS_PER=${BENCH_SECONDS:-3}
RUNS=${BENCH_RUNS:-10}
PY=/usr/bin/python3
[[ -x $PY ]] || PY=python3

work=$(mktemp -d)
server_pid=""
cleanup() {
  [[ -n $server_pid ]] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

start_server() {
  # Service on core 0, load generators on core 1, so they do not share a core.
  taskset -c 0 "$BIN" --host 127.0.0.1 --port 0 --data-dir "$work/data" --dev \
    >"$work/out.log" 2>"$work/err.log" &
  server_pid=$!
  for _ in $(seq 100); do
    if grep -q 'listening on' "$work/out.log"; then break; fi
    sleep 0.1
  done
  base=$(sed -n 's/.*listening on \(http[^ ]*\).*/\1/p' "$work/out.log" | head -n1)
  [[ -n $base ]] || { echo "the service did not start" >&2; cat "$work/err.log" >&2; exit 1; }
}
stop_server() {
  kill "$server_pid"
  wait "$server_pid" 2>/dev/null || true
  server_pid=""
}
json_field() { $PY -c "import json,sys; d=json.load(sys.stdin); print(eval('d'+sys.argv[1]))" "$1"; }
api() { # method path [body]
  curl -sS -X "$1" "$base/api/$2" -H "Authorization: Bearer $token" -H 'Content-Type: application/json' \
    ${3:+--data "$3"}
}

mkdir -p "$work/data"
start_server
token=$(curl -sS -X POST "$base/api/auth/signup/" -H 'Content-Type: application/json' --data \
  '{"email":"bench@example.com","password":"bench password 1","password_confirm":"bench password 1","turnstile_token":"x","timezone":"Europe/Berlin"}' |
  json_field "['tokens']['access']")
areas=()
for i in $(seq 0 7); do
  areas+=("$(api POST areas/ "{\"name\":\"Area $i\",\"color\":\"#1$((i))1$((i))1$((i))\"}" | json_field "['id']")")
done
activities=()
for i in $(seq 0 99); do
  a=${areas[$((i % 8))]}
  b=${areas[$(((i + 3) % 8))]}
  if ((i % 3 == 0)); then
    assign="[{\"area_id\":$a,\"percentage\":60},{\"area_id\":$b,\"percentage\":40}]"
  elif ((i % 3 == 1)); then
    assign="[{\"area_id\":$a,\"percentage\":100}]"
  else
    assign="[]"
  fi
  activities+=("$(api POST activities/ "{\"name\":\"Activity $i\",\"trackable\":true,\"assignments\":$assign,\"goal\":{\"goalType\":\"minimum\",\"targetMinutes\":30,\"periodType\":\"daily\"}}" | json_field "['id']")")
done
stop_server

# A year of entries straight into the store: 20 000 entries of 25 minutes every 26 minutes, up to
# two days ago, then a busy day of 288 four-minute entries.
now_ms=$(($(date +%s) * 1000))
first_activity=${activities[0]}
day_ms=86400000
busy_start=$(((now_ms / day_ms - 2) * day_ms))
busy_date=$(date -u -d "@$((busy_start / 1000))" +%F)
sqlite3 "$work/data/orvella.db" <<SQL
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 19999)
INSERT INTO time_entries (user_id, activity_id, start_ms, end_ms, created_at, updated_at)
SELECT 1, $first_activity + (i * 37) % 100, $busy_start - (20000 - i) * 1560000,
       $busy_start - (20000 - i) * 1560000 + 1500000, $now_ms, $now_ms FROM n;
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 287)
INSERT INTO time_entries (user_id, activity_id, start_ms, end_ms, created_at, updated_at)
SELECT 1, $first_activity + (i * 7) % 100, $busy_start + i * 300000, $busy_start + i * 300000 + 240000,
       $now_ms, $now_ms FROM n;
SQL
start_server
token=$(curl -sS -X POST "$base/api/auth/login/" -H 'Content-Type: application/json' --data \
  '{"email":"bench@example.com","password":"bench password 1"}' | json_field "['tokens']['access']")
count=$(api GET "statistics/?group_by=activity&period_type=custom&start_date=$(date -u -d "-400 days" +%F)&end_date=$(date -u +%F)" |
  json_field "['total_minutes']")
echo "seeded: 8 areas, 100 activities, $count tracked minutes; busy day $busy_date"

median_get() { # label path [goal in ms]
  local p50
  p50=$(taskset -c 1 wrk -t1 -c1 -d"${SECONDS_PER}s" --latency -H "Authorization: Bearer $token" \
    "$base/api/$2" | awk '$1 == "50%" {print $2}')
  printf '%-44s median %-10s goal %s\n' "$1" "$p50" "${3:+<= $3 ms}"
}
today=$(date -u +%F)
for group in activity area; do
  for kind in day month year; do
    goal=""
    [[ $kind == year ]] && goal=5
    median_get "statistics/ by $group, $kind" \
      "statistics/?group_by=$group&period_type=$kind&date=$today&week_start_day=1&percentage_base=assigned_only" \
      "$goal"
  done
done
median_get "time-tracking/entries/by-date/ (busy day)" "time-tracking/entries/by-date/?date=$busy_date" 1
median_get "activities/by-date/ (100 activities)" "activities/by-date/?date=$today"
median_get "statistics/history/ (activity, 60 days)" \
  "statistics/history/?item_type=activity&item_id=$first_activity&period_type=day&count=60" 1
median_get "statistics/history/ (area, 60 days)" \
  "statistics/history/?item_type=area&item_id=${areas[0]}&period_type=day&count=60" 1

# sync-offline: closed segments of one minute with new ids every run, in two layouts. "new time":
# each run covers a stretch of its own further back (the device was offline; the service holds only
# the seeded year there), so every run does the same work. "over the last run": each run ends now
# and trims what the previous run wrote; the pieces it leaves make every later run slower, so that
# figure grows with the number of runs and is reported, not held to the goal.
cat >"$work/make_body.py" <<'PY'
import json, os, sys, time, uuid
acts = [int(a) for a in sys.argv[1].split(",")]
n = int(sys.argv[2])
now = int(time.time() * 1000)
shift = 0
if len(sys.argv) > 3:  # a file of the minutes earlier runs took: this run ends before them
    used = int(open(sys.argv[3]).read()) if os.path.exists(sys.argv[3]) else 0
    open(sys.argv[3], "w").write(str(used + n + 1))
    now -= now % 60000 + (used + 1) * 60000
start = now - n * 60000 - 60000
def iso(ms):
    return time.strftime("%Y-%m-%dT%H:%M:%S", time.gmtime(ms / 1000)) + ".%03dZ" % (ms % 1000)
segs = [{"client_id": str(uuid.uuid4()), "server_id": None, "activity_id": acts[i % len(acts)],
         "start_time": iso(start + i * 60000), "end_time": iso(start + (i + 1) * 60000)}
        for i in range(n)]
print(json.dumps({"segments": segs, "open_segment": None, "offline_since": iso(start),
                  "offline_until": iso(now), "client_now": iso(now)}))
PY
act_list=$(IFS=,; echo "${activities[*]:0:10}")
sync_bench() { # segments goal-ms layout
  cat >"$work/sync.sh" <<SH
#!/usr/bin/env bash
$PY $work/make_body.py $act_list $1 ${3:+$work/used-minutes} > $work/body.json
SH
  # "Expect:" keeps curl from waiting a second for a 100-continue before a large body.
  hyperfine -N --style none --runs "$RUNS" --export-json "$work/sync.json" \
    --prepare "bash $work/sync.sh" \
    "curl -sS -o /dev/null -X POST $base/api/time-tracking/sync-offline/ -H 'Authorization: Bearer $token' -H 'Content-Type: application/json' -H 'Expect:' --data-binary @$work/body.json" \
    >/dev/null
  # The service logs its own time for each request: the same runs without curl and the upload.
  local service
  service=$(grep ' /api/time-tracking/sync-offline/ ' "$work/err.log" | tail -n "$RUNS" |
    awk '{sub(/ms$/, "", $NF); print $NF}' | sort -n | awk '{v[NR] = $1} END {printf "%.2fms", v[int((NR + 1) / 2)]}')
  local what="sync-offline/ ($1 segments, ${3:-over the last run})" goal="goal <= $2 ms"
  [[ -n ${3:-} ]] || goal="reported"
  printf '%-44s median %-10s %s (service time; %s with curl)\n' "$what" "$service" "$goal" "$($PY -c "import json; print('%.2fms' % (json.load(open('$work/sync.json'))['results'][0]['median'] * 1000))")"
}
sync_bench 1000 20 "new time"
sync_bench 10000 200 "new time"
sync_bench 1000 20
sync_bench 10000 200
