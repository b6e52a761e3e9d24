#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks the web page in headless Chromium against the virtual PC: builds the
# loader and the page, takes the virtual PC's pictures of the same show
# (ET4000, Sound Blaster), tests the check's picture logic, serves the page on
# the loopback address and runs targets/web/check/page-check.mjs; then the
# maker (maker.html) against make_loader_exe and the virtual PC,
# targets/web/check/maker-check.mjs. Their pictures go to build/web-check/.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${LOADER_BUILD_DIR:-build}
out=build/web-check
bash scripts/deps.sh web
bash scripts/build.sh
rm -rf "$out"
mkdir -p "$out"
bash scripts/web-build.sh "$build/dos/LOADER.EXE"
# The check's own picture logic first, on made-up screens.
node --test targets/web/check/
# The virtual PC's show on the card the page's DOSBox has: the picture after
# the reveal, the final screen after Escape, and the sound.
"$build/loader" --headless --video et4000 --keys esc@30 --no-end-screen --wav "$out/virtual-pc.wav" \
  --screenshot "$out/virtual-pc-show.png@8" --screenshot "$out/virtual-pc-end.png@60"
references=(--show-reference "$out/virtual-pc-show.png" --picture program/assets/data/picture.bin
            --end-reference "$out/virtual-pc-end.png" --end-screen program/assets/data/end_screen.bin
            --dosbox-wasm build/web/emulators/wdosbox.wasm --sound-reference "$out/virtual-pc.wav")

# A static server on a free loopback port, stopped when this script ends.
source scripts/web_server.sh
web_server=""
trap '[ -z "$web_server" ] || kill "$web_server" 2>/dev/null || true' EXIT
start_web_server build/web "$out/server.log"
status=0
node targets/web/check/page-check.mjs --url "http://127.0.0.1:$web_port/" --out "$out" "${references[@]}" || status=1
if [ ! -f build/web/maker.html ]; then
  echo "web-check: the page was built without its maker (emscripten missing?); scripts/deps.sh wasm installs it" >&2
  exit 1
fi
node targets/web/check/maker-check.mjs --url "http://127.0.0.1:$web_port/" --out "$out/maker" \
  --samples tests/host/assetkit/own_loader --template build/web/LOADER.EXE \
  --native "$build/make_loader_exe" --loader "$build/loader" || status=1
exit $status
