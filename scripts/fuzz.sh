#!/usr/bin/env bash
# Builds the fuzz targets (clang with AddressSanitizer, UndefinedBehaviorSanitizer and libFuzzer, in
# build-clang-asan/, the build of scripts/test.sh --clang-sanitize) and runs each for the given time on its corpus
# (fuzz/README.md). Fails when any target finds an input that crashes, hangs, leaks or breaks a check; the input
# and the target's log are kept in test-output/fuzz/. New inputs that reach new code stay in a scratch folder:
# the corpora in fuzz/corpus/ change only by hand.
#   scripts/fuzz.sh [seconds] [target...]   60 s per target by default, every target by default
# VANTORA_JOBS caps the build's jobs and the targets run at once (4 by default).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/builds.sh"
segundos=60
if [ $# -gt 0 ] && [[ "$1" =~ ^[0-9]+$ ]]; then
  segundos=$1
  shift
fi
alvos=("$@")
if [ ${#alvos[@]} -eq 0 ]; then
  for d in "$root"/fuzz/corpus/*/; do alvos+=("$(basename "$d")"); done
fi
for a in "${alvos[@]}"; do
  [ -d "$root/fuzz/corpus/$a" ] || { echo "fuzz: no target $a (fuzz/corpus/$a)" >&2; exit 2; }
done
jobs=${VANTORA_JOBS:-4}

"$root/scripts/setup-deps.sh"
vantora_sanitizer_env
build=$(vantora_build_dir clang-sanitize)
targets=()
for a in "${alvos[@]}"; do targets+=("fuzz_$a"); done
BUILD_DIR=$build VANTORA_CMAKE_ARGS="$(vantora_build_args clang-sanitize)" VANTORA_JOBS=$jobs \
  VANTORA_TARGETS="--target ${targets[*]}" "$root/scripts/build.sh"

saida=$root/test-output/fuzz
mkdir -p "$saida"
rascunho=$(mktemp -d /tmp/vantora-fuzz.XXXXXX)
trap 'rm -rf "$rascunho"' EXIT
export QT_QPA_PLATFORM=offscreen
# One target: its own scratch corpus first (where libFuzzer writes), the seeds second.
roda() {
  local a=$1
  mkdir -p "$rascunho/$a"
  rm -f "$saida/$a"-crash-* "$saida/$a"-leak-* "$saida/$a"-timeout-* "$saida/$a"-oom-* "$saida/$a.falhou"
  if "$build/bin/fuzz_$a" -max_total_time="$segundos" -timeout=30 -rss_limit_mb=4096 -print_final_stats=1 \
      -artifact_prefix="$saida/$a-" "$rascunho/$a" "$root/fuzz/corpus/$a" >"$saida/$a.log" 2>&1; then
    echo "fuzz: $a $(grep -Eo 'stat::number_of_executed_units: *[0-9]+' "$saida/$a.log" | grep -Eo '[0-9]+$') inputs, nothing found"
  else
    echo "fuzz: $a FOUND something: $saida/$a.log"
    touch "$saida/$a.falhou"
    return 1
  fi
}
export -f roda
export segundos build saida rascunho root
status=0
printf '%s\n' "${alvos[@]}" | xargs -P "$jobs" -I{} bash -c 'roda {}' || status=1
if [ $status -ne 0 ]; then
  for a in "${alvos[@]}"; do
    [ -e "$saida/$a.falhou" ] || continue
    echo "== $a" >&2
    grep -E 'ERROR|runtime error|SUMMARY|Test unit written|abort' "$saida/$a.log" | head -20 >&2 || tail -30 "$saida/$a.log" >&2
  done
  echo "fuzz: reproduce with $build/bin/fuzz_<target> <input>; the input becomes a regression test as" \
       "fuzz/corpus/<target>/achado-<what> once the reader is mended" >&2
fi
exit $status
