#!/usr/bin/env bash
# The package list and the setup script: real names only, no apt-get when all is there, one clear line
# when something cannot be installed, and a configure that names what is missing.
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
setup="$root/scripts/setup-deps.sh"
fails=0
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; fails=$((fails + 1)); }

# The real list: every name is a real, installed package.
"$setup" --check >"$tmp/out" 2>&1 || fail "--check on the real list: $(cat "$tmp/out")"

# A virtual name and an unknown name are caught, each named.
for bad in libqt6charts6-dev libqt6serialport6-dev vantora-no-such-package; do
  if SETUP_DEPS_PACKAGES="qt6-base-dev $bad" "$setup" --check >"$tmp/out" 2>&1; then
    fail "--check accepted $bad"
  elif ! grep -q "$bad (not a real Debian package)" "$tmp/out"; then
    fail "--check did not name $bad: $(cat "$tmp/out")"
  fi
done

# Stand-ins for apt-get and sudo that record every call.
mkdir "$tmp/bin"
for tool in apt-get sudo; do
  printf '#!/bin/sh\necho "%s $*" >>"%s/calls"\nexit 100\n' "$tool" "$tmp" >"$tmp/bin/$tool"
  chmod +x "$tmp/bin/$tool"
done

# All installed: no apt-get at all.
PATH="$tmp/bin:$PATH" "$setup" >"$tmp/out" 2>&1 || fail "setup with all installed failed: $(cat "$tmp/out")"
[ -e "$tmp/calls" ] && fail "setup called $(cat "$tmp/calls") with everything installed"

# Something missing and apt-get failing: one line naming the package and the command, exit non-zero.
if SETUP_DEPS_PACKAGES="qt6-base-dev vantora-no-such-package" PATH="$tmp/bin:$PATH" "$setup" >"$tmp/out" 2>&1; then
  fail "setup succeeded with a package it could not install"
else
  lines=$(grep -c . "$tmp/out")
  grep -q "apt-get install vantora-no-such-package" "$tmp/out" || fail "no install command named: $(cat "$tmp/out")"
  [ "$lines" -le 2 ] || fail "more than the installing line and the error line: $(cat "$tmp/out")"
fi

# A configure without the Charts package names the packages to install.
if cmake -S "$root" -B "$tmp/build" -G Ninja -DCMAKE_DISABLE_FIND_PACKAGE_Qt6Charts=TRUE >"$tmp/out" 2>&1; then
  fail "configure passed without Qt6Charts"
else
  grep -q "Missing Debian packages: qt6-charts-dev libqt6opengl6-dev" "$tmp/out" || fail "configure did not name the packages: $(tail -5 "$tmp/out")"
fi

if [ $fails -eq 0 ]; then echo "setup-deps: all checks passed"; exit 0; fi
exit 1
