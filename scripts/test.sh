#!/usr/bin/env bash
# Builds everything and runs the tests against a throw-away PostgreSQL cluster.
#   scripts/test.sh [--plain] [--sanitize] [--werror] [ctest arguments...]
# --sanitize builds in build-asan/ with AddressSanitizer and UndefinedBehaviorSanitizer and runs the tests
# there; with --plain as well, both runs share one cluster. --werror builds with warnings as errors.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=(); werror=
while [ $# -gt 0 ]; do
  case "$1" in
    --plain) runs+=(plain); shift;;
    --sanitize) runs+=(sanitize); shift;;
    --werror) werror=-DVANTORA_WERROR=ON; shift;;
    *) break;;
  esac
done
[ ${#runs[@]} -gt 0 ] || runs=(plain)
"$root/scripts/setup-deps.sh"

# Sanitizer settings (read at build time too: test discovery runs the test programs).
export ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:detect_stack_use_after_return=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$root/scripts/lsan.supp:print_suppressions=0

build_dir() { if [ "$1" = sanitize ]; then echo "$root/build-asan"; else echo "$root/build"; fi; }
for run in "${runs[@]}"; do
  sanitize=; [ "$run" = sanitize ] && sanitize=-DVANTORA_SANITIZE=ON
  BUILD_DIR=$(build_dir "$run") VANTORA_CMAKE_ARGS="$sanitize $werror" "$root/scripts/build.sh"
done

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

status=0
for run in "${runs[@]}"; do
  dir=$(build_dir "$run")
  [ ${#runs[@]} -gt 1 ] && echo "== tests: $run"
  "$dir/bin/vantora_dbtemplate"
  set +e
  (cd "$dir" && ctest --output-on-failure -j"$(nproc)" --timeout 600 "$@")
  rc=$?
  set -e
  [ $rc -eq 0 ] || status=$rc
done
exit $status
