#!/usr/bin/env bash
# Stops the database cluster that scripts/run.sh started for this checkout (var/pgdata, or VANTORA_HOME's).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
home=${VANTORA_HOME:-$root/var}
pgdata=$home/pgdata
PGBIN=/usr/lib/postgresql/15/bin
as_pg() {
  if [ "$(id -u)" -ne 0 ]; then "$@"; else runuser -u postgres -- "$@"; fi
}
if [ ! -d "$pgdata" ]; then
  echo "stop.sh: no database cluster in $pgdata" >&2
  exit 1
fi
if ! as_pg "$PGBIN/pg_ctl" -D "$pgdata" status >/dev/null 2>&1; then
  echo "stop.sh: the database cluster in $pgdata is not running"
  exit 0
fi
as_pg "$PGBIN/pg_ctl" -D "$pgdata" -m fast -w -t 60 stop >/dev/null
echo "stop.sh: stopped the database cluster in $pgdata"
