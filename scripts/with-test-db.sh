#!/usr/bin/env bash
# Runs a command against a throw-away PostgreSQL 15 cluster on a free loopback port (another one when the server
# cannot start on the first): exports PGHOST, PGPORT
# and PGUSER, builds the template database the tests copy, runs the command and removes the cluster.
# Usage: with-test-db.sh COMMAND [ARGS...] (the project must be built; VANTORA_BIN_DIR names another build's bin/).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
tmp=$(mktemp -d /tmp/vantora-pg.XXXXXX)
chmod 755 "$tmp"
cleanup() { "$root/scripts/pg-cluster.sh" stop "$tmp/data"; rm -rf "$tmp"; }
trap cleanup EXIT
"$root/scripts/pg-cluster.sh" init "$tmp/data" 0
# A free port, and another one when the server cannot start on it.
port=$("$root/scripts/pg-cluster.sh" start-free "$tmp/data")

export PGHOST=127.0.0.1 PGPORT=$port PGUSER=postgres
unset PGPASSWORD
QT_QPA_PLATFORM=offscreen "${VANTORA_DBTEMPLATE:-${VANTORA_BIN_DIR:-$root/build/bin}/vantora_dbtemplate}"
set +e
"$@"
status=$?
set -e
exit $status
