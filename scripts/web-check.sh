#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks the web page in headless Chromium against the virtual PC: builds the
# loader and the page, takes the virtual PC's pictures, text and sound of the
# same show (ET4000, Sound Blaster), tests the check's own logic, serves the
# page on the loopback address and runs targets/web/check/page-check.mjs; then
# serves pages with faults put in and makes sure the check fails on each
# (targets/web/check/self-test.mjs); then the maker (maker.html) against
# make_loader_exe and the virtual PC, targets/web/check/maker-check.mjs. Their
# pictures go to build/web-check/.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${LOADER_BUILD_DIR:-build}
out=build/web-check
site=build/web
title="Neon Harbor BBS"   # the built-in end screen's board
bash scripts/deps.sh web
bash scripts/build.sh
rm -rf "$out"
mkdir -p "$out"
LOADER_WEB_DIR=$site bash scripts/web-build.sh --title "$title" "$build/dos/LOADER.EXE"
# The check's own logic first, on made-up screens and sounds.
node --test targets/web/check/*.test.mjs
# The virtual PC's show on the card the page's DOSBox has: the picture after
# the reveal, the final screen after Escape (and as it prints it), the sound.
"$build/loader" --headless --video et4000 --keys esc@30 --wav "$out/virtual-pc.wav" \
  --screenshot "$out/virtual-pc-show.png@8" --screenshot "$out/virtual-pc-end.png@60" >"$out/virtual-pc-end.txt"
# Another song in the same program, for the self-test.
"$build/make_loader_exe" --song tests/host/assetkit/own_loader/tune.mid "$out/OTHER.EXE" >/dev/null

# Static servers on free loopback ports, stopped when this script ends.
source scripts/web_server.sh
servers=()
trap 'for s in "${servers[@]}"; do kill "$s" 2>/dev/null || true; done' EXIT
serve() {   # serve DIR NAME: a server on DIR; sets $port
  start_web_server "$1" "$out/server-$2.log"
  servers+=("$web_server")
  port=$web_port
}
serve "$site" page
common=(--site "$site" --title "$title" --show-reference "$out/virtual-pc-show.png" --picture program/assets/data/picture.bin
        --end-reference "$out/virtual-pc-end.png" --end-screen program/assets/data/end_screen.bin
        --end-text "$out/virtual-pc-end.txt" --dosbox-wasm "$site/emulators/wdosbox.wasm" --sound-reference "$out/virtual-pc.wav")
status=0
node targets/web/check/page-check.mjs --url "http://127.0.0.1:$port/" --file-url "file://$PWD/$site/index.html" \
  --out "$out" --exe "$build/dos/LOADER.EXE" "${common[@]}" || status=1
# The same page with ?dosbox runs the real LOADER.EXE in DOSBox: the visitor's
# run and plain http again on that PC.
node targets/web/check/page-check.mjs --url "http://127.0.0.1:$port/?dosbox" --file-url "file://$PWD/$site/index.html" \
  --out "$out/dosbox" --exe "$build/dos/LOADER.EXE" "${common[@]}" --runs visit,insecure || status=1
# The check must fail on pages with faults put in: copies of the site, served
# from their own folder.
mkdir -p "$out/faults"
serve "$out/faults" faults
node targets/web/check/self-test.mjs --url unused --file-url unused --out "$out" --exe "$build/dos/LOADER.EXE" "${common[@]}" \
  --faults "$out/faults" --faults-url "http://127.0.0.1:$port/" --other-exe "$out/OTHER.EXE" || status=1
if [ ! -f "$site/maker.html" ]; then
  echo "web-check: the page was built without its maker (emscripten missing?); scripts/deps.sh wasm installs it" >&2
  exit 1
fi
serve "$site" maker
node targets/web/check/maker-check.mjs --url "http://127.0.0.1:$port/" --out "$out/maker" \
  --samples tests/host/assetkit/own_loader --template "$site/LOADER.EXE" \
  --native "$build/make_loader_exe" --loader "$build/loader" || status=1
exit $status
