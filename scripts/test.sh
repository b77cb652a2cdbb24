#!/usr/bin/env bash
# Builds everything and runs the tests against a throw-away PostgreSQL cluster.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup-deps.sh"
"$root/scripts/build.sh"

export QT_QPA_PLATFORM=offscreen
cd "$root/build"
exec "$root/scripts/with-test-db.sh" ctest --output-on-failure -j"$(nproc)" --timeout 600 "$@"
