#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds LOADER.EXE and runs it in DOSBox:  scripts/dosbox.sh [MACHINE] [EXE]
# MACHINE is a DOSBox machine type (default svga_et4000; also svga_s3 for a
# VESA BIOS, svga_paradise, svga_et3000, vgaonly). EXE defaults to the one
# the build makes. DOSBox itself comes from Debian's dosbox package.
set -euo pipefail
here=$PWD  # DOSBox's captures (Ctrl+F5, Ctrl+F6) go into ./capture of the folder the script is run in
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
# DOSBox runs in the drive's folder and mounts it as ".": its MOUNT command
# cannot take a path that holds a double quote (a TMPDIR may), and captures
# still go to the folder the script was run in.
cat > "$drive/dosbox.conf" <<CONF
[dosbox]
machine=$machine
captures=$here/capture
[cpu]
cycles=fixed 30000
[sblaster]
sbtype=sb16
CONF
cd "$drive"
dosbox -conf dosbox.conf -c "mount c ." -c "c:" -c "LOADER.EXE"
