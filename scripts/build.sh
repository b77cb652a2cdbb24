#!/usr/bin/env bash
# Configures and builds everything in build/ with Ninja on all cores.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-Debug}" >/dev/null
cmake --build "$root/build" -j"$(nproc)"
