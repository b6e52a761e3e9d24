#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Assembles the web page into build/web/ (or $LOADER_WEB_DIR): the page, DOSBox
# as WebAssembly from the emulators package, the licences, LOADER.EXE, and a
# still of the EXE's own picture with its end screen's text, both made by the
# virtual PC from the assets the EXE carries; and the maker (maker.html, the
# kit in WebAssembly) when emscripten is installed (scripts/wasm-build.sh
# builds it; scripts/deps.sh wasm installs emscripten).
#   scripts/web-build.sh [--title TEXT] [--credits TEXT] [PATH.EXE]
#     PATH.EXE         another LOADER.EXE of ours, e.g. one made with your own assets
#                      (default: the EXE of the default build, build/dos/LOADER.EXE)
#     --title TEXT     the board's name, over the start screen and in the tab
#                      (default: the built-in EXE's board, or "BBS loader")
#     --credits TEXT   the caption below the picture
# A relative PATH.EXE or $LOADER_WEB_DIR is taken from the folder the script is
# run in. The folder it makes is the whole site: any static web server can
# serve it. It holds a mark (.web-build) saying this script made it; a later
# build replaces only a folder with that mark, or an empty one, and refuses
# any other folder that holds something.
set -euo pipefail
here=$PWD
cd "$(dirname "$0")/.."
root=$PWD
usage() {
  echo "usage: scripts/web-build.sh [--title TEXT] [--credits TEXT] [LOADER.EXE]" >&2
  exit 2
}
title=
credits="A BBS advertisement from the DOS days, LOADER.EXE, running on a PC inside this page."
exe=
while [ $# -gt 0 ]; do
  case $1 in
    --title) [ $# -ge 2 ] || usage; title=$2; shift 2 ;;
    --credits) [ $# -ge 2 ] || usage; credits=$2; shift 2 ;;
    --) shift; [ $# -le 1 ] || usage; exe=${1:-$exe}; shift $# ;;
    --*) echo "web-build: unknown option $1" >&2; usage ;;
    *) [ -z "$exe" ] || usage; exe=$1; shift ;;
  esac
done
from_caller() {  # from_caller PATH: PATH as the caller meant it, from the folder they ran the script in
  case $1 in /*) printf '%s\n' "$1" ;; *) printf '%s\n' "$here/$1" ;; esac
}
out=$root/build/web
[ -n "${LOADER_WEB_DIR:-}" ] && out=$(from_caller "$LOADER_WEB_DIR")
out=${out%/}
mark=.web-build
page_files=(page.css page.js loading.js overlay.js controls.js layout.js audio.js tabs.js audio-feed.js sample-queue.js
            loudness.js machines.js canvas-frames.js dosbox-run.js dosbox-worker.js dosbox.conf pc-run.js pc-worker.js)
made_files=(index.html still.png LICENSE.txt)
emulator_files=(emulators.js wdosbox.js wdosbox.wasm)
maker_files=(maker.html maker.css maker.js maker-worker.js)
kit_files=(make_loader_exe.js make_loader_exe.wasm)
pc_files=(loader_pc.js loader_pc.wasm)
made_here() {  # made_here FOLDER: the mark, nothing at all, or (a site built before the mark) only the site's own files
  [ -e "$1/$mark" ] && return 0
  [ -z "$(ls -A -- "$1")" ] && return 0
  [ -f "$1/emulators/wdosbox.wasm" ] || return 1
  local site=" LOADER.EXE emulators ${page_files[*]} ${made_files[*]} ${maker_files[*]} ${kit_files[*]} ${pc_files[*]} LICENSE.fonts-pc.txt ${emulator_files[*]/#/emulators/} emulators/LICENSE " entry
  while IFS= read -r -d '' entry; do
    case $site in *" ${entry#./} "*) ;; *) return 1 ;; esac
  done < <(cd -- "$1" && find . -mindepth 1 -print0)
}
if [ -e "$out" ] || [ -L "$out" ]; then
  if [ ! -d "$out" ]; then
    echo "web-build: $out is not a folder; name a new folder in LOADER_WEB_DIR" >&2
    exit 2
  fi
  if ! made_here "$out"; then
    echo "web-build: $out holds files this script did not put there, and it replaces the whole folder;" \
      "name a new or empty folder in LOADER_WEB_DIR (or empty this one yourself)" >&2
    exit 2
  fi
fi
bash scripts/deps.sh web-page
# The loader makes the start screen's still, whichever EXE the page carries.
bash scripts/build.sh
build=${LOADER_BUILD_DIR:-build}
case $build in /*) ;; *) build=$root/$build ;; esac
if [ -n "$exe" ]; then
  exe=$(from_caller "$exe")
else
  exe=$build/dos/LOADER.EXE
  title=${title:-Neon Harbor BBS}
fi
title=${title:-BBS loader}
if [ ! -f "$exe" ]; then
  echo "web-build: no DOS program at $exe; build it (scripts/build.sh) or name an EXE: scripts/web-build.sh PATH.EXE" >&2
  exit 1
fi
if [ "$(head -c 2 -- "$exe")" != "MZ" ]; then
  echo "web-build: $exe is not a DOS .EXE (it does not start with MZ); name a LOADER.EXE" >&2
  exit 1
fi

# The npm packages, installed from the lock file when missing or out of date.
if [ ! -f targets/web/node_modules/.package-lock.json ] || [ targets/web/package-lock.json -nt targets/web/node_modules/.package-lock.json ]; then
  (cd targets/web && npm ci --no-audit --no-fund --loglevel=error)
fi

# The site is put together in a fresh folder beside its place, then moved there.
dist=targets/web/node_modules/emulators/dist
mkdir -p -- "$(dirname -- "$out")"
part=$(mktemp -d --suffix=.part -- "$out.XXXXXX")
end_text=$(mktemp)
trap 'rm -rf -- "$part" "$end_text"' EXIT
mkdir "$part/emulators"
cp "${page_files[@]/#/targets/web/src/}" "$part/"
cp "${emulator_files[@]/#/$dist/}" "$part/emulators/"
cp targets/web/node_modules/emulators/LICENSE "$part/emulators/LICENSE"
cp LICENSE "$part/LICENSE.txt"
cp -- "$exe" "$part/LOADER.EXE"
# The EXE's picture after the reveal, and its end screen as the loader prints
# it, on the card the page's DOSBox has.
if ! "$build/loader" --headless --video et4000 --assets-from "$exe" --keys esc@9 \
     --screenshot "$part/still.png@8" >"$end_text"; then
  echo "web-build: the virtual PC could not run the assets of $exe (above: why); name a LOADER.EXE of ours" >&2
  exit 1
fi
node targets/web/fill-page.mjs --title="$title" --credits="$credits" \
  --exe-name="$(basename -- "$exe" | tr '[:lower:]' '[:upper:]')" --exe-bytes="$(stat -c %s -- "$exe")" --end-text="$end_text" \
  -- targets/web/src/index.html "$part/index.html"
# The maker (its page and the kit) and the virtual PC the show runs on, built
# with emscripten when it is here. The maker's files are fetched only when
# maker.html is opened; without the virtual PC the show runs in DOSBox.
wasm_build=${LOADER_WASM_BUILD_DIR:-build-wasm}
case $wasm_build in /*) ;; *) wasm_build=$root/$wasm_build ;; esac
if command -v emcc >/dev/null; then
  mkdir -p -- "$wasm_build"
  if ! LOADER_WASM_BUILD_DIR=$wasm_build bash scripts/wasm-build.sh >"$wasm_build/web-build.log" 2>&1; then
    tail -n 30 -- "$wasm_build/web-build.log" >&2
    echo "web-build: the page's WebAssembly did not build (the whole log: $wasm_build/web-build.log)" >&2
    exit 1
  fi
  cp "${maker_files[@]/#/targets/web/src/}" "$part/"
  cp "${kit_files[@]/#/$wasm_build/}" "${pc_files[@]/#/$wasm_build/}" "$part/"
  # The virtual PC's VGA font is fonts-pc's (its table in loader_pc.wasm).
  cp /usr/share/doc/fonts-pc/copyright "$part/LICENSE.fonts-pc.txt"
else
  sed -i '/id="maker-link"/d; /name="loader-machine"/d' "$part/index.html"
  echo "web-build: the page is built without its maker (maker.html, make your own LOADER.EXE in the browser) and its" \
    "virtual PC (the show runs in DOSBox): they need emscripten; install it with: sudo bash scripts/deps.sh wasm" \
    "(emscripten, node-acorn, dpkg-dev), then run this again"
fi
: >"$part/$mark"
chmod 755 "$part"
# Checked above: a folder this script made, or an empty one.
[ -d "$out" ] && rm -rf -- "$out"
mv -- "$part" "$out"
rm -f -- "$end_text"
trap - EXIT
echo "web-build: $out/ holds the page with $exe ($(stat -c %s -- "$exe") bytes); preview it with scripts/web-preview.sh"
