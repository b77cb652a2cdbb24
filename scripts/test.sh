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
export ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:detect_stack_use_after_return=0:fast_unwind_on_malloc=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$root/scripts/lsan.supp:print_suppressions=0

build_dir() { if [ "$1" = sanitize ]; then echo "$root/build-asan"; else echo "$root/build"; fi; }
dirs=()
for run in "${runs[@]}"; do
  sanitize=; [ "$run" = sanitize ] && sanitize=-DVANTORA_SANITIZE=ON
  BUILD_DIR=$(build_dir "$run") VANTORA_CMAKE_ARGS="$sanitize $werror" "$root/scripts/build.sh"
  dirs+=("$(build_dir "$run")")
done

export QT_QPA_PLATFORM=offscreen
export VANTORA_DBTEMPLATE="${dirs[0]}/bin/vantora_dbtemplate"
# Every run on the same cluster; the status is the last failing run's.
runner='n=$1; shift; ds=("${@:1:$n}"); shift "$n"; status=0
for d in "${ds[@]}"; do
  [ "$n" -gt 1 ] && echo "== tests: $d"
  (cd "$d" && ctest --output-on-failure -j"$(nproc)" --timeout 600 "$@"); rc=$?
  [ $rc -eq 0 ] || status=$rc
done
exit $status'
exec "$root/scripts/with-test-db.sh" bash -c "$runner" runner "${#dirs[@]}" "${dirs[@]}" "$@"
