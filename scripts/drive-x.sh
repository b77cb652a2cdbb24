#!/usr/bin/env bash
# Drives the first steps of a shop owner under a real X server (Xvfb at 1366x768): keyboard login, the
# main form's ribbon, the units list and a delete confirmation. Screenshots go to test-output/screens
# (ignored by git). Needs xvfb-run (Debian package xvfb); builds and starts its own database cluster.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
command -v xvfb-run >/dev/null || { echo "drive-x.sh: xvfb-run is missing (apt-get install xvfb)" >&2; exit 1; }
"$root/scripts/build.sh" >/dev/null

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()'; }
tmp=$(mktemp -d /tmp/vantora-x.XXXXXX)
chmod 755 "$tmp"
port=$(free_port)
cleanup() { "$root/scripts/pg-cluster.sh" stop "$tmp/data"; rm -rf "$tmp"; }
trap cleanup EXIT
"$root/scripts/pg-cluster.sh" init "$tmp/data" "$port"
"$root/scripts/pg-cluster.sh" start "$tmp/data" "$port"
export PGHOST=127.0.0.1 PGPORT=$port PGUSER=postgres
unset PGPASSWORD
QT_QPA_PLATFORM=offscreen "$root/build/bin/vantora_dbtemplate"

screens=$root/test-output/screens
rm -rf "$screens"
mkdir -p "$screens"
export VANTORA_SCREENSHOTS=$screens QT_QPA_PLATFORM=xcb
xvfb-run -a -s "-screen 0 1366x768x24" \
  "$root/build/bin/registers_tests" --gtest_filter='primeira_hora.*'
xvfb-run -a -s "-screen 0 1366x768x24" \
  "$root/build/bin/core_tests" --gtest_filter='menu_ribbon.RibbonFitsA1366PixelScreen:login.TabFollowsTheScreenAndEndsOnEntrar'
echo "drive-x.sh: screenshots in $screens"
ls "$screens"
