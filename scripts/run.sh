#!/usr/bin/env bash
# Sets up the build and starts Vantora.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup-deps.sh"
"$root/scripts/build.sh"
exec "$root/build/bin/vantora" "$@"
