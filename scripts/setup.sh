#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the end-to-end run need.
# Safe to run again: apt-get skips what is already there.
set -euo pipefail
PACKAGES=(
  cmake ninja-build g++ pkg-config ccache python3 openssl
  qt6-base-dev qt6-base-dev-tools qt6-translations-l10n libgl-dev fonts-noto-cjk breeze-icon-theme libqt6svg6
  zlib1g-dev libdeflate-dev libssl-dev libcurl4-openssl-dev libsimpleini-dev libicu-dev nlohmann-json3-dev libzstd-dev
  libxapian-dev catdoc poppler-utils unzip zip libpoppler-qt6-dev
  tesseract-ocr tesseract-ocr-chi-sim tesseract-ocr-eng
  libgtest-dev libgmock-dev libbenchmark-dev clang-format
  xvfb xauth xdotool openbox x11-utils x11-xserver-utils imagemagick
  dbus at-spi2-core gir1.2-atspi-2.0 python3-gi desktop-file-utils dpkg-dev shared-mime-info
  syncthing
)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
