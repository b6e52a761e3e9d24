#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the Debian packages a script needs:  scripts/deps.sh [GROUP|PACKAGE]...
# With no argument, the build group. A GROUP is one of the lists below; any
# other argument is a Debian package name, so a script with a need of its own
# calls "bash scripts/deps.sh PKG..." (add a group here when several scripts share it).
# As root it runs apt-get for the packages that are not installed; otherwise it
# prints the exact line to run and exits with status 1. Nothing installed: no output.
set -euo pipefail

group_packages() {  # group_packages GROUP: prints the group's packages, fails for no group
  case $1 in
    build)  # the build, the tests and the show
      echo build-essential cmake ninja-build pkg-config libsdl2-dev libadplug-dev libfreetype-dev \
           libpng-dev fonts-pc libgtest-dev libbenchmark-dev zlib1g-dev libimagequant-dev \
           libpixman-1-dev libsamplerate0-dev \
           libvips-dev \
           ffmpeg \
           xvfb xdotool ;;  # --record and its tests; the window tests' private X server and keys
    web)  # the web page's build and its browser check, the maker's WebAssembly included
      echo binutils python3 chromium
      group_packages wasm
      group_packages web-page ;;
    web-page)  # scripts/web-build.sh: the page's npm packages
      command -v npm >/dev/null || echo nodejs npm ;;
    wasm)  # scripts/wasm-build.sh: emscripten offline (its optimiser needs acorn) and
           # what unpacks Debian's source packages for the C libraries
      echo emscripten node-acorn dpkg-dev xz-utils bzip2 ;;
    dos-check)  # scripts/dos_check.sh and scripts/dosbox.sh: DOSBox in a private X server
      echo dosbox xvfb xdotool ;;
    bochs-check)  # scripts/bochs_check.sh: Bochs with its BIOSes and X display in a private X server
      echo bochs bochs-x bochsbios vgabios xvfb ;;
    fuzz)  # scripts/fuzz.sh: clang with libFuzzer
      echo clang libclang-rt-14-dev ;;
    window-bench)  # scripts/window_cpu.sh: DOSBox, xwd, ImageMagick
      echo x11-apps imagemagick dosbox ;;
    *) return 1 ;;
  esac
}

[ $# -eq 0 ] && set -- build
wanted=()
for arg in "$@"; do
  if list=$(group_packages "$arg"); then
    # shellcheck disable=SC2206  # a group's list is words
    wanted+=($list)
  else
    wanted+=("$arg")
  fi
done
missing=()
for p in "${wanted[@]}"; do
  case " ${missing[*]} " in *" $p "*) continue ;; esac
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -ne 0 ]; then
  echo "These Debian packages are missing. Install them with:" >&2
  echo "  sudo apt-get install ${missing[*]}" >&2
  exit 1
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
if ! { apt-get update -qq && apt-get install -y -qq "${missing[@]}" >/dev/null; }; then
  echo "apt-get could not install ${missing[*]} (see its messages above)" >&2
  exit 1
fi
