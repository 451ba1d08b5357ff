#!/usr/bin/env bash
# A throwaway PostgreSQL cluster for tests and local runs, reachable only through a Unix socket
# inside the folder given.
#   pg-cluster.sh start <dir> [--durable]   initdb into <dir>/pgdata, start it, print the URL
#   pg-cluster.sh stop <dir>                stop it at once and remove what start made
# The URL is also written to <dir>/pg-url. Without --durable the server runs with fsync off (-F),
# which is what a test wants and no data that matters should live in.
# As root the server runs as the postgres user (initdb refuses root), so <dir> is handed to it.
set -euo pipefail

usage() {
  echo "usage: $0 start <dir> [--durable] | stop <dir>" >&2
  exit 2
}

(($# >= 2)) || usage
command=$1
dir=$2
durable=0
[[ "${3:-}" == "--durable" ]] && durable=1

bin=${PG_BIN:-}
if [[ -z "$bin" ]]; then
  for candidate in /usr/lib/postgresql/*/bin; do
    [[ -x "$candidate/pg_ctl" ]] && bin=$candidate
  done
fi
[[ -n "$bin" && -x "$bin/pg_ctl" ]] || {
  echo "pg-cluster: no PostgreSQL server found (install postgresql-15)" >&2
  exit 1
}

# Runs a PostgreSQL tool as the user that owns the cluster.
as_owner() {
  if ((EUID == 0)); then
    runuser -u postgres -- "$@"
  else
    "$@"
  fi
}

free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

start() {
  local made_dir=0
  if [[ ! -d "$dir" ]]; then
    mkdir -p "$dir"
    made_dir=1
  fi
  dir=$(cd "$dir" && pwd)
  if [[ -e "$dir/pgdata" ]]; then
    echo "pg-cluster: $dir/pgdata already exists; stop that cluster first" >&2
    exit 1
  fi
  # The socket path must fit in sun_path (107 bytes) with its ".s.PGSQL.<port>" name.
  if ((${#dir} > 90)); then
    echo "pg-cluster: $dir is too long a path for the server's Unix socket" >&2
    exit 1
  fi
  ((made_dir)) && touch "$dir/.pg-cluster-made-dir"
  if ((EUID == 0)); then
    chown postgres "$dir"
    runuser -u postgres -- test -w "$dir" || {
      echo "pg-cluster: the postgres user cannot reach $dir (a parent folder is closed to it)" >&2
      exit 1
    }
  fi
  as_owner "$bin/initdb" -D "$dir/pgdata" -A trust -U orvella --no-sync -E UTF8 --locale=C.UTF-8 \
    >"$dir/pg-initdb.log" 2>&1 || {
    cat "$dir/pg-initdb.log" >&2
    exit 1
  }
  local port options
  port=$(free_port)
  options="-k $dir -h '' -p $port"
  ((durable)) || options+=" -F"
  as_owner "$bin/pg_ctl" -D "$dir/pgdata" -o "$options" -w -t 60 -l "$dir/pg.log" start >/dev/null || {
    cat "$dir/pg.log" >&2
    exit 1
  }
  local url="postgresql://orvella@/postgres?host=$dir&port=$port"
  echo "$url" >"$dir/pg-url"
  echo "$url"
}

stop() {
  [[ -d "$dir" ]] || {
    echo "pg-cluster: no folder $dir" >&2
    exit 1
  }
  dir=$(cd "$dir" && pwd)
  if [[ -d "$dir/pgdata" ]]; then
    as_owner "$bin/pg_ctl" -D "$dir/pgdata" -m immediate -w stop >/dev/null 2>&1 || true
    rm -rf "$dir/pgdata"
  fi
  rm -f "$dir/pg.log" "$dir/pg-initdb.log" "$dir/pg-url"
  if [[ -e "$dir/.pg-cluster-made-dir" ]]; then
    rm -f "$dir/.pg-cluster-made-dir"
    rmdir "$dir" 2>/dev/null || true
  fi
}

case "$command" in
  start) start ;;
  stop) stop ;;
  *) usage ;;
esac
