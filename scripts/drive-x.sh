#!/usr/bin/env bash
# Drives the first steps of a shop owner under a real X server (Xvfb at 1366x768): keyboard login, the
# main form's ribbon (no sideways scroll bar), the units list and a delete confirmation, then opens every
# registered screen and the windows the user opens from them (the fit test: the table map, its item entry, the
# user form, the printer set-up, the delivery closing...). Screenshots go to test-output/screens (ignored by git):
# telas/<case>.png for a screen, telas/<case>-<window>.png for a window opened from it. Needs xvfb-run
# (Debian package xvfb).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
command -v xvfb-run >/dev/null || { echo "drive-x.sh: xvfb-run is missing (apt-get install xvfb)" >&2; exit 1; }
"$root/scripts/build.sh" >/dev/null

screens=$root/test-output/screens
rm -rf "$screens"
mkdir -p "$screens"
export VANTORA_SCREENSHOTS=$screens
"$root/scripts/with-test-db.sh" bash -c '
  set -e
  run() { QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1366x768x24" "$@"; }
  run "$0/build/bin/registers_tests" --gtest_filter="primeira_hora.*"
  run "$0/build/bin/core_tests" \
    --gtest_filter="menu_ribbon.RibbonFitsA1366PixelScreen:login.TabFollowsTheScreenAndEndsOnEntrar"
  # Every registered screen at 1366x768 and the windows opened from them (screens/telas/).
  run "$0/build/bin/app_tests" --gtest_filter="Telas/ajuste_telas.*"
' "$root"
echo "drive-x.sh: screenshots in $screens"
ls "$screens"
