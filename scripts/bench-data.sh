#!/usr/bin/env bash
# Export and import of 100 000 entries on SQLite (not a test): the time of each export format
# (streamed, with the service's peak memory), of a Timewarrior and an Orvella JSON import (and
# its preview), and the longest wait another user's request had meanwhile.
# ORVELLA_SERVER_BIN overrides the binary; BENCH_ENTRIES the count (default 100000).
set -euo pipefail
cd "$(dirname "$0")/.."
BIN=${ORVELLA_SERVER_BIN:-$PWD/build/bin/orvella-server}
ENTRIES=${BENCH_ENTRIES:-100000}
PY=/usr/bin/python3
[[ -x $PY ]] || PY=python3

work=$(mktemp -d /tmp/orvella-bench-data.XXXXXX)
pid=
cleanup() {
  [[ -n $pid ]] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

"$BIN" --host 127.0.0.1 --port 0 --data-dir "$work" >"$work/out.log" 2>"$work/err.log" &
pid=$!
for _ in $(seq 100); do
  grep -q 'listening on' "$work/out.log" && break
  sleep 0.1
done
base=$(sed -n 's/.*listening on \(http[^ ]*\).*/\1/p' "$work/out.log" | head -n1)
[[ -n $base ]] || { echo "the service did not start" >&2; cat "$work/err.log" >&2; exit 1; }

BASE=$base ENTRIES=$ENTRIES PID=$pid "$PY" - <<'EOF'
import json, os, threading, time, urllib.error, urllib.request

base, n, pid = os.environ["BASE"], int(os.environ["ENTRIES"]), os.environ["PID"]

def call(method, path, body=None, token=None, raw=False):
    data = None if body is None else json.dumps(body).encode()
    req = urllib.request.Request(base + path, data=data, method=method)
    req.add_header("Content-Type", "application/json")
    if token:
        req.add_header("Authorization", "Bearer " + token)
    try:
        with urllib.request.urlopen(req, timeout=600) as r:
            payload = r.read()
    except urllib.error.HTTPError as e:
        raise SystemExit(f"{method} {path}: {e.code} {e.read()[:300]!r}")
    return payload if raw else json.loads(payload or b"null")

def sign_up(email):
    return call("POST", "/api/auth/signup/", {
        "email": email, "password": "correct horse battery",
        "password_confirm": "correct horse battery", "turnstile_token": "x",
        "timezone": "Europe/Berlin", "registration_source": "linux"})["tokens"]["access"]

def rss_peak():
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) // 1024
    return 0

# 100 000 intervals of 50 minutes, 10 minutes apart, over 20 activities, ending in the past.
start = 1_400_000_000
tags = [f"activity {i}" for i in range(20)]
lines = []
for i in range(n):
    s = start + i * 3600
    fmt = lambda t: time.strftime("%Y%m%dT%H%M%SZ", time.gmtime(t))
    lines.append(json.dumps({"id": n - i, "start": fmt(s), "end": fmt(s + 3000),
                             "tags": [tags[i % 20]]}, separators=(",", ":")))
timew = "[\n" + ",\n".join(lines) + "\n]\n"

other = sign_up("other@bench.example")
worst = [0.0]
stop = threading.Event()
def probe():
    while not stop.is_set():
        t = time.perf_counter()
        call("GET", "/api/time-tracking/current/", token=other)
        worst[0] = max(worst[0], time.perf_counter() - t)
        time.sleep(0.01)

def timed_with_probe(fn):
    worst[0] = 0.0
    stop.clear()
    th = threading.Thread(target=probe, daemon=True)
    th.start()
    t = time.perf_counter()
    out = fn()
    took = time.perf_counter() - t
    stop.set()
    th.join()
    return out, took, worst[0]

print(f"entries: {n}")
a = sign_up("a@bench.example")
_, took, wait = timed_with_probe(lambda: call("POST", "/api/data/import/preview/",
                                              {"format": "timewarrior", "content": timew}, a))
print(f"import preview timewarrior: {took:.2f} s (other user's longest wait {wait*1000:.0f} ms)")
res, took, wait = timed_with_probe(lambda: call("POST", "/api/data/import/",
                                                {"format": "timewarrior", "content": timew}, a))
print(f"import timewarrior: {took:.2f} s, {res['entries_added']} added "
      f"(other user's longest wait {wait*1000:.0f} ms)")

for fmt in ["json", "csv", "ics", "timewarrior"]:
    body, took, wait = timed_with_probe(
        lambda: call("GET", f"/api/data/export/?format={fmt}", token=a, raw=True))
    print(f"export {fmt}: {took:.2f} s, {len(body) / 1e6:.1f} MB "
          f"(other user's longest wait {wait*1000:.0f} ms)")
    if fmt == "json":
        orvella = body.decode()

b = sign_up("b@bench.example")
res, took, wait = timed_with_probe(lambda: call("POST", "/api/data/import/",
                                                {"format": "orvella", "content": orvella}, b))
print(f"import orvella json: {took:.2f} s, {res['entries_added']} added "
      f"(other user's longest wait {wait*1000:.0f} ms)")
res, took, _ = timed_with_probe(lambda: call("POST", "/api/data/import/",
                                             {"format": "orvella", "content": orvella}, b))
print(f"import orvella json again: {took:.2f} s, {res['entries_added']} added")
print(f"service peak memory: {rss_peak()} MiB")
EOF
