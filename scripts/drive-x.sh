#!/usr/bin/env bash
# Drives the first steps of a shop owner under a real X server (Xvfb at 1366x768): keyboard login, the
# main form's ribbon (no sideways scroll bar), the units list and a delete confirmation, then opens every
# registered screen and the windows the user opens from them (the fit test: the table map, its item entry, the
# user form, the printer set-up, the delivery closing...), then follows the README's first-day list on a new
# database to a counter sale, a table sale with its bill printed to a file printer and a credit sale
# (build/bin/primeiro_dia_drive). Screenshots go to test-output/screens (ignored by git): telas/<case>.png for a
# screen, telas/<case>-<window>.png for a window opened from it, primeiro_dia/NN-<step>.png for the first day, with
# primeiro_dia/primeiro_dia.txt telling what it saw and conta-mesa.prn the printer file. Needs xvfb-run (Debian
# package xvfb).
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
  # The first-day list of the README, from a new database to the first sales (screens/primeiro_dia/).
  run "$0/build/bin/primeiro_dia_drive"
' "$root"
echo "drive-x.sh: screenshots in $screens"
ls "$screens"
