#!/usr/bin/env bash
# Installs, with apt, whatever the build, the program and the tests need and
# the machine lacks (Debian 12).
set -euo pipefail
PACKAGES=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-private-dev libqt6sql6-sqlite qt6-translations-l10n
  libsqlite3-dev sqlite3 libxcb1-dev libzip-dev libpugixml-dev libshp-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-noto-cjk libreoffice-writer libreoffice-l10n-zh-cn poppler-utils zip unzip
)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO=sudo
  echo "Installing: ${missing[*]}"
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
