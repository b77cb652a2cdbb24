#!/usr/bin/env bash
# Runs the tests of one build folder with ctest:  ctest-run.sh BUILD_DIR [ctest arguments...]
# The tracer of LeakSanitizer now and then crashes as a test program ends, after its test passed ("Tracer caught
# signal 11", "LeakSanitizer has encountered a fatal error"): clang 14's leak checker misreads the dynamic TLS of a
# library loaded at run time (by all signs an image plugin) under glibc 2.36, and in some programs it does so every time. Those
# tests, picked from the run's LastTest.log by scripts/lsan-rerun.py, run once more without the leak check that
# crashed (AddressSanitizer's and UndefinedBehaviorSanitizer's checks stay on); a test that fails again, or any
# test that failed otherwise, fails the run.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=$1; shift
cd "$dir" || exit 2
# Long outputs lose their middle, never their end (where the tracer's crash is told).
ctest --output-on-failure --test-output-truncation middle -j"${VANTORA_JOBS:-$(nproc)}" --timeout 600 "$@"
rc=$?
[ $rc -eq 0 ] && exit 0
log=Testing/Temporary/LastTest.log
[ -f "$log" ] || exit $rc
regex=$(python3 "$root/scripts/lsan-rerun.py" "$log")
picked=$?
[ -n "$regex" ] || exit $rc
if [ $picked -ne 0 ]; then
  echo "== LeakSanitizer's tracer crashed after these tests passed, but other tests failed: not run again: $regex"
  exit $rc
fi
echo "== LeakSanitizer's tracer crashed as these test programs ended, after their tests passed; they run once more without the leak check: $regex"
ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" ctest --output-on-failure --test-output-truncation middle --timeout 600 -R "$regex"
