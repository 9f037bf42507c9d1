#!/usr/bin/env bash
# Installs every Debian package the build, the tests, the tools and the benchmarks use.
# Idempotent: when everything is present it only checks and returns.
set -euo pipefail

packages=(
  build-essential cmake pkg-config ccache juce-modules-source
  libflac-dev libvorbis-dev libogg-dev libpng-dev libjpeg-dev zlib1g-dev libfreetype-dev
  libasound2-dev libcurl4-gnutls-dev libx11-dev libxext-dev libxrandr-dev libxinerama-dev
  libxcursor-dev libxcomposite-dev libxrender-dev libxtst-dev libgtest-dev libgmock-dev
  fonts-open-sans xvfb xauth openbox imagemagick x11-utils
  libzita-convolver-dev qtractor
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
