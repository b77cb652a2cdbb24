#!/usr/bin/env bash
# Helpers to run a private PostgreSQL 15 cluster as the postgres user (loopback only).
# Usage: pg-cluster.sh init DIR PORT [PASSWORDFILE] | start DIR PORT | stop DIR
set -euo pipefail
PGBIN=/usr/lib/postgresql/15/bin
cmd=$1; dir=$2
as_pg() {
  if [ "$(id -un)" = postgres ] || [ "$(id -u)" -ne 0 ]; then "$@"; else runuser -u postgres -- "$@"; fi
}
case "$cmd" in
  init)
    port=$3; pwfile=${4:-}
    mkdir -p "$dir"
    [ "$(id -u)" -eq 0 ] && chown postgres:postgres "$dir"
    if [ -n "$pwfile" ]; then
      as_pg "$PGBIN/initdb" -D "$dir" -U postgres -A scram-sha-256 --pwfile="$pwfile" -E UTF8 --locale=C.UTF-8 >/dev/null
    else
      as_pg "$PGBIN/initdb" -D "$dir" -U postgres -A trust -E UTF8 --locale=C.UTF-8 >/dev/null
    fi
    ;;
  start)
    port=$3
    as_pg "$PGBIN/pg_ctl" -D "$dir" -l "$dir/server.log" -w -t 60 \
      -o "-c listen_addresses=127.0.0.1 -p $port -k $dir -c fsync=off -c max_connections=300" start >/dev/null
    ;;
  stop)
    as_pg "$PGBIN/pg_ctl" -D "$dir" -m fast -w stop >/dev/null || true
    ;;
  *) echo "usage: $0 init|start|stop DIR [PORT]" >&2; exit 2;;
esac
