#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The window's CPU share: the loader's window run, and DOSBox 0.74 running a
# DOS program with the same kind of show, one after the other in the same
# private Xvfb display, at the same window sizes. For each run it samples utime+stime of
# the process (all its threads, /proc/PID/stat) over a fixed stretch of wall
# time after a warm-up and prints the share of one core, and the X server's
# share beside it (the drawing it does for the client); scripts/cpu_share.sh
# holds how.
#
#   scripts/window_cpu.sh [--seconds N] [--warmup N] [--scales "1 2"] [--dos PROGRAM]
#                         [--cycles auto|N] [--shots DIR]
#
# --scales     window sizes as multiples of 640x480 (loader --scale N; DOSBox's
#              surface output with its scaler none, normal2x, normal3x), or WxH:
#              the loader in full screen on a display of that size (DOSBox's
#              surface output has no such sizes)
# --dos        the DOS program DOSBox runs (default: the build's dos/LOADER.EXE,
#              the same show as a real-mode program); "none": DOSBox is not run
# --cycles     DOSBox's CPU speed: auto (its default: 3000 cycles a millisecond in
#              real mode) or a fixed number (scripts/dosbox.sh runs 30000)
# --shots DIR  a screenshot of the display at the end of each run (DIR/NAME.png)
#
# Both play their sound through SDL's disk audio driver into /dev/null, so the
# music is synthesised and consumed at the device's pace as on a sound card.
# scripts/web_cpu.sh measures the web page against DOSBox the same way.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=10
warmup=8
cycles=auto
scales="1 2"
dos=""
shots=""
while [ $# -gt 0 ]; do
  case "$1" in
    --seconds) seconds=$2; shift 2 ;;
    --warmup) warmup=$2; shift 2 ;;
    --scales) scales=$2; shift 2 ;;
    --dos) dos=$2; shift 2 ;;
    --shots) shots=$2; shift 2 ;;
    --cycles) cycles=$2; shift 2 ;;
    *) echo "window_cpu.sh: unknown argument \"$1\" (see the comment at the top of the script)" >&2; exit 2 ;;
  esac
done
bash scripts/deps.sh build window-bench
bash scripts/build.sh >/dev/null
loader="$PWD/${LOADER_BUILD_DIR:-build}/loader"
[ -z "$dos" ] && dos="${LOADER_BUILD_DIR:-build}/dos/LOADER.EXE"
[ "$dos" = none ] && dos=""
[ -n "$shots" ] && mkdir -p "$shots"

script=window_cpu.sh
work=$(mktemp -d /tmp/window_cpu.XXXXXX)
source scripts/cpu_share.sh
cleanup() {
  stop_display
  rm -rf "$work"
}
trap cleanup EXIT

if [ -n "$dos" ]; then
  [ -f "$dos" ] || { echo "window_cpu.sh: no DOS program at $dos" >&2; exit 2; }
  mkdir -p "$work/c"
  program=$(basename "$dos" | tr '[:lower:]' '[:upper:]')
  cp "$dos" "$work/c/$program"
fi

dosbox_conf() {
  local scaler=$1
  # The card scripts/dosbox.sh runs LOADER.EXE on; an OPL2.
  local speed=auto
  [ "$cycles" != auto ] && speed="fixed $cycles"
  cat >"$work/dosbox.conf" <<EOF
[dosbox]
machine=svga_et4000
[cpu]
cycles=$speed
[sdl]
fullscreen=false
output=surface
[render]
frameskip=0
aspect=false
scaler=$scaler
[sblaster]
sbtype=sb2
oplmode=opl2
[autoexec]
mount c "$work/c"
c:
$program
exit
EOF
}

printf "%-9s %-22s %-22s\n" "window" "loader (X server)" "DOSBox 0.74 (X server)"
for s in $scales; do
  case $s in
    *x*) size=$s; screen=$s; args=(--fullscreen) ;;
    *) size="$((640 * s))x$((480 * s))"; screen=2048x1536; args=(--scale "$s") ;;
  esac
  start_display "$screen"
  read -r ours ourx < <(measure "loader-$size" "$loader" "${args[@]}" --no-end-screen)
  theirs="-"
  case $s in 1) scaler=none ;; 2) scaler="normal2x forced" ;; 3) scaler="normal3x forced" ;; *) scaler="" ;; esac
  if [ -n "$dos" ] && [ -n "$scaler" ]; then
    dosbox_conf "$scaler"
    read -r d dx < <(measure "dosbox-$size" dosbox -conf "$work/dosbox.conf")
    theirs="$d ($dx)"
  fi
  stop_display
  printf "%-9s %-22s %-22s\n" "$size" "$ours ($ourx)" "$theirs"
done
