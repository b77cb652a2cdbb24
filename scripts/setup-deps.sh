#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the program need, and calls no apt-get when all
# is there. Real package names only (a virtual name is never reported installed).
#   scripts/setup-deps.sh          install what is missing
#   scripts/setup-deps.sh --check  fail on any listed name that is not a real Debian package, or not installed
#   scripts/setup-deps.sh --list   print the list
set -euo pipefail

PKGS=(
  # toolchain
  build-essential cmake ninja-build ccache pkg-config
  # the second compiler, its sanitizer and libFuzzer run-times, and the symbolizer of their reports
  clang libclang-rt-14-dev llvm
  # Qt 6 and what its CMake packages pull in: Gui needs OpenGL (libgl-dev), Charts needs Qt6OpenGL
  qt6-base-dev qt6-base-dev-tools qt6-charts-dev qt6-serialport-dev qt6-svg-dev libqt6opengl6-dev libgl-dev
  qt6-translations-l10n
  # the embedded browser of the portal page import (Qt WebEngine) and the helper process it starts
  qt6-webengine-dev libqt6webenginecore6-bin
  # database
  libpq-dev postgresql-15 postgresql-client-15
  # fiscal XML, TLS, HTTP, compression
  libxml2-dev libxml2-utils libssl-dev openssl libcurl4-openssl-dev zlib1g-dev
  # tests
  libgtest-dev libgmock-dev googletest
  # benchmarks
  libbenchmark-dev
  # QR codes, bar codes, spreadsheets
  libqrencode-dev libzint-dev libxlsxwriter-dev
  # tools the program and the tests run
  p7zip-full unzip xmlsec1 poppler-utils zbar-tools fonts-liberation python3-openpyxl xvfb
  # the ring tone of Sincrolar (aplay)
  alsa-utils
)

# The script's own tests hand it another list.
if [ -n "${SETUP_DEPS_PACKAGES:-}" ]; then
  read -r -a PKGS <<<"$SETUP_DEPS_PACKAGES"
fi

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }

# A real package has a stanza of its own; a virtual or unknown name has none.
real_package() { apt-cache show --no-all-versions "$1" 2>/dev/null | grep -q "^Package: $1\$"; }

case "${1:-}" in
  --list)
    printf '%s\n' "${PKGS[@]}"
    exit 0
    ;;
  --check)
    bad=()
    for p in "${PKGS[@]}"; do
      if installed "$p"; then continue; fi
      if real_package "$p"; then bad+=("$p (not installed)"); else bad+=("$p (not a real Debian package)"); fi
    done
    if [ ${#bad[@]} -gt 0 ]; then
      echo "setup-deps: wrong or missing packages: ${bad[*]}" >&2
      exit 1
    fi
    echo "setup-deps: all ${#PKGS[@]} packages installed"
    exit 0
    ;;
  "") ;;
  *)
    echo "usage: $0 [--check|--list]" >&2
    exit 2
    ;;
esac

missing=()
for p in "${PKGS[@]}"; do
  installed "$p" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
    SUDO="sudo"
  else
    echo "setup-deps: missing packages: ${missing[*]}; install them as root with: apt-get install ${missing[*]}" >&2
    exit 1
  fi
fi

echo "setup-deps: installing ${missing[*]}"
log=$(mktemp /tmp/vantora-setup.XXXXXX)
trap 'rm -f "$log"' EXIT
if ! { $SUDO apt-get update -qq && DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq \
        --no-install-recommends "${missing[@]}"; } >"$log" 2>&1; then
  reason=$(grep -E '^(E|W): ' "$log" | head -1 || true)
  echo "setup-deps: could not install ${missing[*]}${reason:+ ($reason)}; install them as root with: apt-get install ${missing[*]}" >&2
  exit 1
fi
still=()
for p in "${missing[@]}"; do installed "$p" || still+=("$p"); done
if [ ${#still[@]} -gt 0 ]; then
  echo "setup-deps: apt-get did not install ${still[*]} (virtual or unknown names?)" >&2
  exit 1
fi
echo "setup-deps: installed ${#missing[@]} packages"
