#!/usr/bin/env bash
# Configures and builds everything in build/ with Ninja on all cores.
# BUILD_DIR picks another build folder, VANTORA_CMAKE_ARGS adds configure options (scripts/test.sh uses both),
# VANTORA_JOBS caps the parallel jobs and VANTORA_TARGETS names the targets to build (all by default).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
read -r -a extra <<<"${VANTORA_CMAKE_ARGS:-}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-Debug}" "${extra[@]}" >/dev/null
cmake --build "$build" -j"${VANTORA_JOBS:-$(nproc)}" ${VANTORA_TARGETS:-}
