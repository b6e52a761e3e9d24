#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The web page's CPU share against native DOSBox's on the same LOADER.EXE:
# the page (built into a scratch folder, served on the loopback address) in
# headless Chromium at 1000x800 with sound, on each of its PCs (the virtual
# PC, and DOSBox with ?dosbox), and DOSBox 0.74 running the EXE with the
# page's own dosbox.conf in a private Xvfb with its sound into /dev/null, one
# after the other, ROUNDS times, each over the same stretch of the show loop.
# The page's share is the sum over all of Chromium's processes (browser,
# renderer, GPU, audio and network services); DOSBox's is its own, the X
# server's in brackets; each page's ratio is to the DOSBox run of its round.
# scripts/cpu_share.sh holds how it is sampled, as for scripts/window_cpu.sh.
#
#   scripts/web_cpu.sh [--seconds N] [--warmup N] [--rounds N] [--pages "virtual-pc dosbox"] [--threads] [EXE]
#
# --seconds   the measured stretch (15)
# --warmup    seconds from the program's graphics mode to the stretch (8: the
#             reveal is over, the show loop runs)
# --rounds    page and DOSBox runs, interleaved (3)
# --pages     which of the page's PCs to measure (both)
# --threads   also each of Chromium's busiest threads, per round
# EXE         the LOADER.EXE both run (default: the build's dos/LOADER.EXE)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=15
warmup=8
rounds=3
pages="virtual-pc dosbox"
threads=""
exe=""
while [ $# -gt 0 ]; do
  case "$1" in
    --seconds) seconds=$2; shift 2 ;;
    --warmup) warmup=$2; shift 2 ;;
    --rounds) rounds=$2; shift 2 ;;
    --pages) pages=$2; shift 2 ;;
    --threads) threads=yes; shift ;;
    -*) echo "web_cpu.sh: unknown argument \"$1\" (see the comment at the top of the script)" >&2; exit 2 ;;
    *) [ -z "$exe" ] || { echo "web_cpu.sh: one EXE only" >&2; exit 2; }; exe=$1; shift ;;
  esac
done
bash scripts/deps.sh web
bash scripts/deps.sh window-bench
bash scripts/build.sh >/dev/null
exe=${exe:-${LOADER_BUILD_DIR:-build}/dos/LOADER.EXE}

script=web_cpu.sh
work=$(mktemp -d /tmp/web_cpu.XXXXXX)
source scripts/cpu_share.sh
source scripts/web_server.sh
web_server=""
cleanup() {
  [ -z "$web_server" ] || kill "$web_server" 2>/dev/null || true
  stop_display
  rm -rf "$work"
}
trap cleanup EXIT

LOADER_WEB_DIR="$work/web" bash scripts/web-build.sh "$exe" >/dev/null
start_web_server "$work/web" "$work/server.log"
url="http://127.0.0.1:$web_port/"

# DOSBox runs the EXE from a folder of its own with the page's configuration,
# whose autoexec mounts the folder it was started in.
mkdir -p "$work/c"
cp "$exe" "$work/c/LOADER.EXE"
cp targets/web/src/dosbox.conf "$work/dosbox.conf"

start_display 1024x768
for p in $pages; do
  case $p in virtual-pc|dosbox) ;; *) echo "web_cpu.sh: --pages takes virtual-pc and dosbox, not \"$p\"" >&2; exit 2 ;; esac
done
query() { [ "$1" = dosbox ] && echo "?dosbox" || true; }
ratio() { awk -v p="$1" -v d="$2" 'BEGIN { printf "%.1fx", p / d }'; }
printf "%-6s %-22s %-24s %-8s %s\n" round "page (Chromium)" "DOSBox 0.74 (X server)" ratio "the page in the stretch"
declare -A shares ratios
dosboxes=()
for round in $(seq "$rounds"); do
  declare -A share=()
  for p in $pages; do
    read -r share[$p] _ < <(measure "page-$p-$round" --children --ready '^show$' --done '^done$' \
      ${threads:+--threads "$work/threads-$p-$round"} \
      node targets/web/check/run-show.mjs --url "$url$(query "$p")" --out "$work/browser" --warmup "$warmup" --seconds "$seconds")
  done
  read -r dosbox dosboxx < <(measure "dosbox-$round" env -C "$work/c" dosbox -conf "$work/dosbox.conf")
  dosboxes+=("${dosbox%\%}")
  for p in $pages; do
    shares[$p]+=" ${share[$p]%\%}"
    ratios[$p]+=" $(awk -v a="${share[$p]%\%}" -v d="${dosbox%\%}" 'BEGIN { print a / d }')"
    printf "%-6s %-22s %-24s %-8s %s\n" "$round" "$p ${share[$p]}" "$dosbox ($dosboxx)" "$(ratio "${share[$p]%\%}" "${dosbox%\%}")" \
      "$(sed -n 's/^frames/frames/p' "$work/page-$p-$round.log")"
    if [ -n "$threads" ]; then
      head -n 12 "$work/threads-$p-$round" | sed 's/^/         /'
    fi
  done
done
median() { printf "%s\n" "$@" | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
for p in $pages; do
  # shellcheck disable=SC2086  # the lists are words
  awk -v name="$p" -v s="$(median ${shares[$p]})" -v d="$(median "${dosboxes[@]}")" -v r="$(median ${ratios[$p]})" \
    'BEGIN { printf "median: the page on %s %.1f%%, DOSBox %.1f%%: %.1fx DOSBox'"'"'s share\n", name, s, d, r }'
done
