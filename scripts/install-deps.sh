#!/usr/bin/env bash
# Installs the Debian packages that the build, the tests and the test oracles need, when missing.
# Nothing is fetched from anywhere but Debian's package archive.
set -euo pipefail

packages=(
  cmake make g++ pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  zlib1g-dev libpng-dev libjpeg62-turbo-dev libgdcm-dev libopenjp2-7-dev
  libeccodes-tools libeccodes-dev proj-bin pngcheck giflib-tools libtiff-tools
  python3-numpy python3-pil python3-eccodes gdal-bin geotiff-bin
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
