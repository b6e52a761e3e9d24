#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the Debian packages the build, the tests and the show need.
# As root it runs apt-get; otherwise it prints the exact line to run and stops.
# "deps.sh web" installs what the web page's build and browser check need instead;
# "deps.sh window-bench" adds what scripts/window_cpu.sh needs besides (DOSBox, xwd, ImageMagick).
set -euo pipefail
packages=(build-essential cmake ninja-build pkg-config libsdl2-dev libadplug-dev libfreetype-dev
          libpng-dev fonts-pc libgtest-dev libbenchmark-dev zlib1g-dev libimagequant-dev libpixman-1-dev
          libsamplerate0-dev
          ffmpeg  # --record and its tests
          xvfb xdotool)  # the window tests: a private X server, keys typed into the window
if [ "${1:-}" = web ]; then
  packages=(binutils python3 chromium)
  command -v npm >/dev/null || packages+=(nodejs npm)
elif [ "${1:-}" = window-bench ]; then
  packages+=(x11-apps imagemagick dosbox)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -eq 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${missing[@]}" >/dev/null
else
  echo "These Debian packages are missing. Install them with:" >&2
  echo "  sudo apt-get install ${missing[*]}" >&2
  exit 1
fi
