#!/usr/bin/env bash
# Helpers to run a private PostgreSQL 15 cluster as the postgres user (loopback only).
# Usage: pg-cluster.sh init DIR PORT [PASSWORDFILE] | start DIR PORT | start-free DIR [PORT...] | stop DIR
#   start       starts on PORT, trying again a few times when the server does not come up;
#   start-free  starts on the first PORT given that works, else on free ports, a new one after each failed start
#               (a port taken between choosing it and starting is one way to fail), and prints the port used.
# A start that still fails prints the last lines of the server's log.
set -euo pipefail
PGBIN=/usr/lib/postgresql/15/bin
cmd=$1; dir=$2
tries=4
as_pg() {
  if [ "$(id -un)" = postgres ] || [ "$(id -u)" -ne 0 ]; then "$@"; else runuser -u postgres -- "$@"; fi
}
free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()'; }
# One start on a port; a server left half started is stopped again.
start_once() {
  local port=$1
  if as_pg "$PGBIN/pg_ctl" -D "$dir" -l "$dir/server.log" -w -t 120 \
      -o "-c listen_addresses=127.0.0.1 -p $port -k $dir -c fsync=off -c max_connections=300" start >/dev/null 2>&1; then
    return 0
  fi
  as_pg "$PGBIN/pg_ctl" -D "$dir" -m immediate -w stop >/dev/null 2>&1 || true
  return 1
}
show_log() {
  echo "pg-cluster.sh: the PostgreSQL server in $dir did not start ($1); last lines of $dir/server.log:" >&2
  as_pg tail -n 20 "$dir/server.log" >&2 || true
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
    for ((i = 1; i <= tries; i++)); do
      start_once "$port" && exit 0
      [ "$i" -lt "$tries" ] && sleep 1
    done
    show_log "port $port, $tries tries"
    exit 1
    ;;
  start-free)
    shift 2
    wanted=("$@"); tried=()
    for ((i = 1; i <= tries; i++)); do
      if [ ${#wanted[@]} -gt 0 ]; then
        port=${wanted[0]}; wanted=("${wanted[@]:1}")
      else
        port=$(free_port)
        for t in "${tried[@]}"; do [ "$t" = "$port" ] && port=$(free_port); done
      fi
      tried+=("$port")
      if start_once "$port"; then echo "$port"; exit 0; fi
    done
    show_log "ports ${tried[*]}"
    exit 1
    ;;
  stop)
    as_pg "$PGBIN/pg_ctl" -D "$dir" -m fast -w stop >/dev/null || true
    ;;
  *) echo "usage: $0 init|start|start-free|stop DIR [PORT...]" >&2; exit 2;;
esac
