#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need (only the missing ones),
# then configures and builds into build/ (not with --packages). Safe to run again.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libqt6svg6 qt6-image-formats-plugins
  libgl-dev zlib1g-dev libsodium-dev libxlsxwriter-dev
  fonts-noto-cjk tango-icon-theme qt6-translations-l10n
  cups cups-client libcups2-dev printer-driver-cups-pdf poppler-utils
  python3-openpyxl python3-xlwt
  libfreexl-dev libzip-dev
  python3-openpyxl
  libopencc-dev opencc
  libsqlite3-dev libicu-dev sqlite3
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# --packages: only the packages (scripts/sanitize.sh builds a folder of its own).
[ "${1:-}" = "--packages" ] && exit 0

cmake -S "$here" -B "$here/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$here/build" -j"$(nproc)"
