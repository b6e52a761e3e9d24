#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Assembles the web page into build/web/ (or $LOADER_WEB_DIR): the page, DOSBox
# as WebAssembly from the emulators package, its licence, and LOADER.EXE.
#   scripts/web-build.sh              the EXE of the default build (build/dos/LOADER.EXE)
#   scripts/web-build.sh PATH.EXE     another LOADER.EXE, e.g. one made with your own assets
# The folder it makes is the whole site: any static web server can serve it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh web
out=${LOADER_WEB_DIR:-build/web}
if [ $# -gt 1 ]; then
  echo "usage: scripts/web-build.sh [LOADER.EXE]" >&2
  exit 2
fi
if [ $# -eq 1 ]; then
  exe=$1
else
  bash scripts/build.sh
  exe=${LOADER_BUILD_DIR:-build}/dos/LOADER.EXE
fi
if [ ! -f "$exe" ]; then
  echo "web-build: no DOS program at $exe; build it (scripts/build.sh) or name an EXE: scripts/web-build.sh PATH.EXE" >&2
  exit 1
fi
if [ "$(head -c 2 "$exe")" != "MZ" ]; then
  echo "web-build: $exe is not a DOS .EXE (it does not start with MZ); name a LOADER.EXE" >&2
  exit 1
fi

# The npm packages, installed from the lock file when missing or out of date.
if [ ! -f targets/web/node_modules/.package-lock.json ] || [ targets/web/package-lock.json -nt targets/web/node_modules/.package-lock.json ]; then
  (cd targets/web && npm ci --no-audit --no-fund --loglevel=error)
fi

dist=targets/web/node_modules/emulators/dist
rm -rf "$out.part"
mkdir -p "$out.part/emulators"
cp targets/web/src/index.html targets/web/src/page.css targets/web/src/page.js targets/web/src/audio-feed.js targets/web/src/sample-queue.js targets/web/src/dosbox.conf "$out.part/"
cp "$dist/emulators.js" "$dist/wdosbox.js" "$dist/wdosbox.wasm" "$out.part/emulators/"
cp targets/web/node_modules/emulators/LICENSE "$out.part/emulators/LICENSE"
cp "$exe" "$out.part/LOADER.EXE"
rm -rf "$out"
mv "$out.part" "$out"
echo "web-build: $out/ holds the page with $exe ($(stat -c %s "$exe") bytes); preview it with scripts/web-preview.sh"
