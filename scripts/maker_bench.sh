#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The maker's figures for the README: its download (each file as served and
# gzipped), and the time from dropping a 12-megapixel JPEG on the page to its
# preview running in headless Chromium, against make_loader_exe natively on
# the same JPEG (its wall time, best of ROUNDS).
#   scripts/maker_bench.sh [--rounds N] [JPEG]
# Without JPEG, one is made: the sample photograph enlarged to 4000x3000 with
# a film of noise, so that it compresses as a photo does (ffmpeg, quality 3).
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=3
jpeg=""
while [ $# -gt 0 ]; do
  case "$1" in
    --rounds) rounds=$2; shift 2 ;;
    -*) echo "maker_bench.sh: unknown argument \"$1\" (see the comment at the top of the script)" >&2; exit 2 ;;
    *) jpeg=$1; shift ;;
  esac
done
bash scripts/deps.sh web
bash scripts/build.sh >/dev/null
work=build/maker-bench
site=$work/web
mkdir -p "$work"
LOADER_WEB_DIR=$site bash scripts/web-build.sh build/dos/LOADER.EXE >/dev/null
if [ -z "$jpeg" ]; then
  jpeg=$work/photo-12mp.jpg
  [ -f "$jpeg" ] || ffmpeg -v error -i tests/host/assetkit/own_loader/photo.png \
    -vf "scale=4000:3000:flags=bicubic,noise=alls=12:allf=t" -q:v 3 -y "$jpeg"
fi
echo "The maker's files (bytes as served / gzip -9):"
total=0
total_gz=0
for f in maker.html maker.css maker.js maker-worker.js make_loader_exe.js make_loader_exe.wasm; do
  size=$(stat -c %s "$site/$f")
  gz=$(gzip -9c "$site/$f" | wc -c)
  total=$((total + size))
  total_gz=$((total_gz + gz))
  printf '  %-22s %9d %9d\n' "$f" "$size" "$gz"
done
printf '  %-22s %9d %9d\n' "all" "$total" "$total_gz"

echo "The picture: $jpeg ($(stat -c %s "$jpeg") bytes)"
best=""
for _ in $(seq "$rounds"); do
  start=$(date +%s.%N)
  build/make_loader_exe --picture "$jpeg" "$work/NATIVE.EXE" >/dev/null
  end=$(date +%s.%N)
  t=$(echo "$end - $start" | bc)
  if [ -z "$best" ] || [ "$(echo "$t < $best" | bc)" = 1 ]; then best=$t; fi
done
printf 'make_loader_exe natively: %.2f s (best of %d)\n' "$best" "$rounds"

source scripts/web_server.sh
web_server=""
trap '[ -z "$web_server" ] || kill "$web_server" 2>/dev/null || true' EXIT
start_web_server "$site" "$work/server.log"
node targets/web/check/maker-bench.mjs --url "http://127.0.0.1:$web_port/" --picture "$jpeg" --rounds "$rounds"
