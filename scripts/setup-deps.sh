#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the program need. Quick when all is there.
set -euo pipefail
PKGS=(
  build-essential cmake ninja-build ccache pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6charts6-dev libqt6serialport6-dev libqt6svg6-dev libgl-dev
  libpq-dev postgresql-15 postgresql-client-15
  libxml2-dev libxml2-utils libssl-dev openssl libcurl4-openssl-dev zlib1g-dev
  libgtest-dev libgmock-dev googletest
  libqrencode-dev libzint-dev libxlsxwriter-dev
  p7zip-full xmlsec1 poppler-utils zbar-tools fonts-liberation python3-openpyxl xvfb
)
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  echo "setup-deps: installing ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
