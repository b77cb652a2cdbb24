#!/usr/bin/env bash
# Builds everything and runs the tests against a throw-away PostgreSQL cluster.
#   scripts/test.sh [--plain] [--sanitize] [--clang] [--clang-sanitize] [--werror] [ctest arguments...]
# --plain (the default) builds with GCC in build/; --sanitize with AddressSanitizer and UndefinedBehaviorSanitizer
# in build-asan/; --clang with clang in build-clang/; --clang-sanitize with clang, both sanitizers and the fuzz
# targets in build-clang-asan/ (scripts/builds.sh). Several runs share one PostgreSQL cluster. --werror builds with
# warnings as errors. VANTORA_JOBS caps the build's jobs and the tests run at once (all cores by default).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/builds.sh"
runs=(); werror=
while [ $# -gt 0 ]; do
  case "$1" in
    --plain) runs+=(plain); shift;;
    --sanitize) runs+=(sanitize); shift;;
    --clang) runs+=(clang); shift;;
    --clang-sanitize) runs+=(clang-sanitize); shift;;
    --werror) werror=-DVANTORA_WERROR=ON; shift;;
    *) break;;
  esac
done
[ ${#runs[@]} -gt 0 ] || runs=(plain)
"$root/scripts/setup-deps.sh"
vantora_sanitizer_env

dirs=()
for run in "${runs[@]}"; do
  BUILD_DIR=$(vantora_build_dir "$run") VANTORA_CMAKE_ARGS="$(vantora_build_args "$run") $werror" "$root/scripts/build.sh"
  dirs+=("$(vantora_build_dir "$run")")
done

export QT_QPA_PLATFORM=offscreen
export VANTORA_DBTEMPLATE="${dirs[0]}/bin/vantora_dbtemplate"
# Every run on the same cluster; the status is the last failing run's (scripts/ctest-run.sh runs the tests whose
# program LeakSanitizer's tracer crashed after they passed once more).
runner='ctest_run=$1; n=$2; shift 2; ds=("${@:1:$n}"); shift "$n"; status=0
for d in "${ds[@]}"; do
  [ "$n" -gt 1 ] && echo "== tests: $d"
  "$ctest_run" "$d" "$@"; rc=$?
  [ $rc -eq 0 ] || status=$rc
done
exit $status'
exec "$root/scripts/with-test-db.sh" bash -c "$runner" runner "$root/scripts/ctest-run.sh" "${#dirs[@]}" "${dirs[@]}" "$@"
