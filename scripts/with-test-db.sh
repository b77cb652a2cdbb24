#!/usr/bin/env bash
# Runs a command against a throw-away PostgreSQL 15 cluster on a free loopback port: exports PGHOST, PGPORT
# and PGUSER, builds the template database the tests copy, runs the command and removes the cluster.
# Usage: with-test-db.sh COMMAND [ARGS...] (the project must be built; VANTORA_BIN_DIR names another build's bin/).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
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
QT_QPA_PLATFORM=offscreen "${VANTORA_DBTEMPLATE:-${VANTORA_BIN_DIR:-$root/build/bin}/vantora_dbtemplate}"
set +e
"$@"
status=$?
set -e
exit $status
