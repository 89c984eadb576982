#!/usr/bin/env bash
# Installs the Debian packages the build, the program and the tests need.
# Only packages that are missing are installed, so a second run is quick.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config git
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libqt6svg6 breeze-icon-theme qt6-translations-l10n
  libgl-dev libxkbcommon-dev
  libasound2-dev libasound2-plugins pulseaudio pulseaudio-utils libudev-dev umockdev libumockdev-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  clang libclang-rt-14-dev
  fonts-noto-cjk fonts-liberation
  sox srecord python3 python3-numpy python3-scipy imagemagick
  libfftw3-dev libkissfft-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
