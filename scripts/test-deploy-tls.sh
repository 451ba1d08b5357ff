#!/usr/bin/env bash
# The TLS example in deploy/ in front of the real service, as a desktop on another machine would
# reach it: plain http is sent to https, the API and the live channel answer over TLS, and the
# access log keeps no token.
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
fail() { echo "not ok - $1"; exit 1; }

"$server_bin" --host 127.0.0.1 --port 0 --data-dir "$work/data" --web-site https://time.example.com \
  >"$work/server.out" 2>"$work/server.err" &
server_pid=$!
for _ in $(seq 100); do grep -q "listening on" "$work/server.out" 2>/dev/null && break; sleep 0.1; done
server_port=$(sed -n 's/.*listening on http:\/\/[^:]*:\([0-9]*\).*/\1/p' "$work/server.out")
[[ -n $server_port ]] || { cat "$work/server.err"; fail "the service did not start"; }

# A certificate of our own for the example's name, and the example with only its addresses,
# certificate and log paths moved into the test's folder.
mkdir -p "$work/nginx"
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=time.example.com" \
  -addext "subjectAltName=DNS:time.example.com" -keyout "$work/nginx/key.pem" -out "$work/nginx/cert.pem" 2>/dev/null
http_port=$(free_port)
tls_port=$(free_port)
sed -e "s#listen 80;#listen 127.0.0.1:$http_port;#" -e "s#listen 443 ssl http2;#listen 127.0.0.1:$tls_port ssl http2;#" \
  -e '/listen \[::\]/d' -e "s#127.0.0.1:8000#127.0.0.1:$server_port#" \
  -e "s#/etc/letsencrypt/live/time.example.com/fullchain.pem#$work/nginx/cert.pem#" \
  -e "s#/etc/letsencrypt/live/time.example.com/privkey.pem#$work/nginx/key.pem#" \
  -E -e "s#access_log [^ ;]+#access_log $work/nginx/access.log#" deploy/nginx/orvella-tls.conf >"$work/nginx/orvella.conf"
cat >"$work/nginx/nginx.conf" <<NGINX
worker_processes 1;
daemon off;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log;
events { worker_connections 64; }
http {
  client_body_temp_path $work/nginx/body;
  proxy_temp_path $work/nginx/proxy;
  include $work/nginx/orvella.conf;
}
NGINX
nginx_bin=$(command -v nginx || echo /usr/sbin/nginx)
"$nginx_bin" -c "$work/nginx/nginx.conf" -p "$work/nginx" &
nginx_pid=$!
resolve=(--resolve "time.example.com:$tls_port:127.0.0.1" --resolve "time.example.com:$http_port:127.0.0.1")
base="https://time.example.com:$tls_port"
tls=(curl -sS --cacert "$work/nginx/cert.pem" "${resolve[@]}")
for _ in $(seq 100); do "${tls[@]}" -fo /dev/null "$base/healthz" 2>/dev/null && break; sleep 0.1; done

passed=0
redirect=$(curl -sS "${resolve[@]}" -o /dev/null -w '%{http_code} %{redirect_url}' "http://time.example.com:$http_port/api/desktop-version/")
[[ $redirect == "301 https://time.example.com/api/desktop-version/" ]] || fail "plain http is not sent to https: $redirect"
passed=$((passed + 1))

"${tls[@]}" -f "$base/api/desktop-version/" | grep -q '"download_url":"https://time.example.com/download/linux"' ||
  fail "the API does not answer over TLS with the site's address"
passed=$((passed + 1))

signup=$("${tls[@]}" -f -H 'Content-Type: application/json' -H 'Origin: orvella://localhost' \
  -d '{"email":"tls@example.com","password":"a-long-password-1","password_confirm":"a-long-password-1","turnstile_token":"t","timezone":"UTC"}' \
  "$base/api/auth/signup/")
token=$(python3 -c 'import json,sys; print(json.load(sys.stdin)["tokens"]["access"])' <<<"$signup")

# The live channel's upgrade through TLS, from the desktop's origin.
status=$(python3 - "$tls_port" "$token" "$work/nginx/cert.pem" <<'PY'
import socket, ssl, sys
port, token, cert = int(sys.argv[1]), sys.argv[2], sys.argv[3]
context = ssl.create_default_context(cafile=cert)
with socket.create_connection(("127.0.0.1", port), timeout=10) as raw:
    with context.wrap_socket(raw, server_hostname="time.example.com") as s:
        s.sendall((f"GET /ws/time-tracking/?token={token} HTTP/1.1\r\nHost: time.example.com\r\n"
                   "Upgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Version: 13\r\n"
                   "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nOrigin: orvella://localhost\r\n\r\n").encode())
        print(s.recv(4096).decode(errors="replace").split("\r\n", 1)[0])
PY
)
[[ $status == "HTTP/1.1 101 Switching Protocols" ]] || fail "the live channel does not open over TLS: $status"
passed=$((passed + 1))

kill "$nginx_pid" && wait "$nginx_pid" 2>/dev/null || true
nginx_pid=""
grep -q "/ws/time-tracking/" "$work/nginx/access.log" || fail "the access log misses the live channel"
! grep -qF "$token" "$work/nginx/access.log" || fail "a token reached the access log"
passed=$((passed + 1))
echo "test-deploy-tls: $passed passed, 0 failed"
