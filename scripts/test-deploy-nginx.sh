#!/usr/bin/env bash
# The nginx example in deploy/ in front of the real service: requests pass through, and the
# access log keeps no token (live channel query, mail link paths).
set -euo pipefail
cd "$(dirname "$0")/.."

server_bin="${ORVELLA_SERVER_BIN:-build/bin/orvella-server}"
work=$(mktemp -d)
server_pid="" nginx_pid=""
cleanup() {
  [[ -n $nginx_pid ]] && kill "$nginx_pid" 2>/dev/null || true
  [[ -n $server_pid ]] && kill "$server_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }

"$server_bin" --host 127.0.0.1 --port 0 --dev --data-dir "$work/data" >"$work/server.out" 2>"$work/server.err" &
server_pid=$!
for _ in $(seq 100); do grep -q "listening on" "$work/server.out" 2>/dev/null && break; sleep 0.1; done
server_port=$(sed -n 's/.*listening on http:\/\/[^:]*:\([0-9]*\).*/\1/p' "$work/server.out")
[[ -n $server_port ]] || { echo "not ok - the service did not start"; cat "$work/server.err"; exit 1; }

# The example as shipped, with only its addresses and log path moved into the test's folder.
proxy_port=$(free_port)
mkdir -p "$work/nginx"
sed -e "s#server 127.0.0.1:8001[^;]*;#server 127.0.0.1:$server_port;#" -e '/server 127.0.0.1:8002/d' \
  -e "s#listen 127.0.0.1:8000;#listen 127.0.0.1:$proxy_port;#" \
  -E -e "s#access_log [^ ;]+#access_log $work/nginx/access.log#" deploy/nginx/orvella.conf >"$work/nginx/orvella.conf"
cat >"$work/nginx/nginx.conf" <<NGINX
worker_processes 1;
daemon off;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log;
events { worker_connections 64; }
http {
  # nginx's default, which the example must replace with its own.
  access_log $work/nginx/access.log combined;
  client_body_temp_path $work/nginx/body;
  proxy_temp_path $work/nginx/proxy;
  include $work/nginx/orvella.conf;
}
NGINX
# An ordinary user's PATH may lack /usr/sbin.
nginx_bin=$(command -v nginx || echo /usr/sbin/nginx)
"$nginx_bin" -c "$work/nginx/nginx.conf" -p "$work/nginx" &
nginx_pid=$!
base="http://127.0.0.1:$proxy_port"
for _ in $(seq 100); do curl -fsS -o /dev/null "$base/healthz" 2>/dev/null && break; sleep 0.1; done

failures=0
check() { if "${@:2}"; then echo "ok - $1"; else echo "not ok - $1"; failures=$((failures + 1)); fi; }

status=$(curl -sS -o /dev/null -w '%{http_code}' "$base/healthz")
check "a request passes through the proxy" test "$status" = 200
# The token need not be valid: the log line is written whatever the answer.
curl -sS -o /dev/null --http1.1 -H "Connection: Upgrade" -H "Upgrade: websocket" \
  -H "Sec-WebSocket-Version: 13" -H "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==" \
  --max-time 5 "$base/ws/time-tracking/?token=live-secret-123" || true
curl -sS -o /dev/null "$base/reset-password/mail-secret-456" || true
curl -sS -o /dev/null "$base/verify-email/mail-secret-789" || true
# nginx writes its log line when the request ends; wait for all three.
for _ in $(seq 100); do [[ $(cat "$work/nginx/access.log" 2>/dev/null | wc -l) -ge 4 ]] && break; sleep 0.1; done
check "the access log has a line for each request" test "$(wc -l <"$work/nginx/access.log")" -ge 4
check "the live channel's path is logged" grep -q '"GET /ws/time-tracking/ HTTP' "$work/nginx/access.log"
check "no token is logged" bash -c "! grep -q secret '$work/nginx/access.log'"
((failures == 0)) || { cat "$work/nginx/access.log"; exit 1; }
