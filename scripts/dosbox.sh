#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds LOADER.EXE and runs it in DOSBox:  scripts/dosbox.sh [MACHINE] [EXE]
# MACHINE is a DOSBox machine type (default svga_et4000; also svga_s3 for a
# VESA BIOS, svga_paradise, svga_et3000, vgaonly). EXE defaults to the one
# the build makes. DOSBox itself comes from Debian's dosbox package.
set -euo pipefail
here=$PWD  # DOSBox writes its captures (Ctrl+F5, Ctrl+F6) into ./capture of the folder it runs in
cd "$(dirname "$0")/.."
machine=${1:-svga_et4000}
exe=${2:-}
case $exe in ""|/*) ;; *) exe=$here/$exe ;; esac
bash scripts/deps.sh dosbox
if [ -z "$exe" ]; then
  bash scripts/build.sh
  exe=${LOADER_BUILD_DIR:-build}/dos/LOADER.EXE
  case $exe in /*) ;; *) exe=$PWD/$exe ;; esac
fi
[ -f "$exe" ] || { echo "no such file: $exe" >&2; exit 1; }
drive=$(mktemp -d)
trap 'rm -rf "$drive"' EXIT
cp "$exe" "$drive/LOADER.EXE"
cat > "$drive/dosbox.conf" <<CONF
[dosbox]
machine=$machine
[cpu]
cycles=fixed 30000
[sblaster]
sbtype=sb16
CONF
cd "$here"
dosbox -conf "$drive/dosbox.conf" -c "mount c \"$drive\"" -c "c:" -c "LOADER.EXE"
