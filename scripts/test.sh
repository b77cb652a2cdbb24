#!/usr/bin/env bash
# Builds everything and runs the tests against a throw-away PostgreSQL cluster.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup-deps.sh"
"$root/scripts/build.sh"

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()'; }
tmp=$(mktemp -d /tmp/vantora-pg.XXXXXX)
chmod 755 "$tmp"
port=$(free_port)
cleanup() { "$root/scripts/pg-cluster.sh" stop "$tmp/data"; rm -rf "$tmp"; }
trap cleanup EXIT
"$root/scripts/pg-cluster.sh" init "$tmp/data" "$port"
"$root/scripts/pg-cluster.sh" start "$tmp/data" "$port"

export PGHOST=127.0.0.1 PGPORT=$port PGUSER=postgres
unset PGPASSWORD
export QT_QPA_PLATFORM=offscreen
"$root/build/bin/vantora_dbtemplate"

cd "$root/build"
set +e
ctest --output-on-failure -j"$(nproc)" --timeout 600 "$@"
status=$?
set -e
exit $status
