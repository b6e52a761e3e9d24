#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs LOADER.EXE in DOSBox 0.74 on five machines and compares each run with
# the virtual PC on what does not depend on DOSBox's wall-clock pace:
#   svga_et4000, svga_paradise, svga_s3 (VESA): the picture after the reveal,
#     the end screen left in text memory, the exit status, the keyboard buffer
#     after keys typed during the show (only Escape gets through), the
#     music's loudness envelope, and interrupt vectors 08h and 09h after the
#     program as before it; and the test build's in-program trace of the main
#     flow against the virtual PC's --trace, with FS probed across interrupts
#     (every thunk must restore it);
#   svga_et4000 without a Sound Blaster: the same show, in silence;
#   vgaonly, svga_et3000 (DOSBox's ET3000 cannot be detected): the no-card
#     message byte for byte, exit status 1 and the vectors;
#   svga_et4000 with a user's own assets put in by make_loader_exe: as the
#     first case, against the loader run with the same files.
# Each show runs in a private Xvfb; xdotool presses the keys and DOSBox's
# capture keys (Ctrl+F5 screenshot, Ctrl+F6 sound). Prints "N passed, M failed".
#   scripts/dos_check.sh [BUILD_DIR]      (default build/, built first)
set -uo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${1:-${LOADER_BUILD_DIR:-build}}

bash scripts/deps.sh dos-check || exit 1
if [ $# -eq 0 ]; then
  LOADER_BUILD_DIR=$build bash scripts/build.sh >/dev/null || { echo "build failed" >&2; exit 1; }
fi
exe=$build/dos/LOADER.EXE
traced_exe=$build/dos/LOADTRC.EXE
savestat=$build/dos/SAVESTAT.COM
compare=$build/dos/compare_runs
loader=$build/loader
for f in "$exe" "$traced_exe" "$savestat" "$compare" "$loader"; do
  [ -e "$f" ] || { echo "missing $f: build first (scripts/build.sh)" >&2; exit 1; }
done

# Envelope correlation that a run must reach: DOSBox's runs measured 0.90 to
# 0.97 against the virtual PC's song, the same song reversed 0.58 to 0.69 and
# silence 0 (each run prints all three).
music_threshold=${LOADER_DOS_MUSIC_THRESHOLD:-0.8}
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null; rm -rf "$work"' EXIT
passed=0
failed=0

report() {  # report CASE RESULT-LINE...
  local name=$1; shift
  local line
  for line in "$@"; do
    echo "$name: $line"
    case $line in ok*) passed=$((passed + 1)) ;; *) failed=$((failed + 1)) ;; esac
  done
}

dosbox_conf() {  # dosbox_conf MACHINE DIR [SBTYPE]
  cat > "$2/dosbox.conf" <<CONF
[sdl]
output=surface
[dosbox]
machine=$1
memsize=16
captures=$2/cap
[cpu]
core=normal
cycles=fixed 30000
[sblaster]
sbtype=${3:-sb16}
[speaker]
pcspeaker=false
CONF
}

# The assets a show case runs with: the built-in ones, unless the own-assets
# case puts a user's files in the EXEs' slots and names them to the loader.
own_options=()
picture_bin=$root/program/assets/data/picture.bin
end_screen_bin=$root/program/assets/data/end_screen.bin

# The virtual PC's run on the same card kind: the picture after the reveal,
# the song and the trace.
virtual_pc() {  # virtual_pc VIDEO DIR SOUND
  "$loader" --headless "${own_options[@]}" --video "$1" --sound "$3" --keys esc@40 --screenshot "$2/virtual.png@20" --wav "$2/virtual.wav" \
    --trace "$2/virtual.trace" --no-end-screen >"$2/virtual.txt" 2>"$2/virtual.err"
}

no_card_case() {  # no_card_case MACHINE VIDEO
  local dir=$work/$1
  mkdir -p "$dir/cap"
  cp "$exe" "$dir/LOADER.EXE"
  cp "$savestat" "$dir/SAVESTAT.COM"
  dosbox_conf "$1" "$dir"
  "$loader" --headless --video "$2" --no-end-screen >"$dir/virtual.txt" 2>/dev/null
  local status=$?
  SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 60 dosbox -conf "$dir/dosbox.conf" \
    -c "mount c \"$dir\"" -c "c:" -c "SAVESTAT.COM BEFORE.BIN" -c "LOADER.EXE > DOSBOX.TXT" -c "SAVESTAT.COM" \
    -c "exit" >"$dir/dosbox.log" 2>&1
  local line
  line=$("$compare" message "$dir/DOSBOX.TXT" "$dir/virtual.txt" "$dir/SAVESTAT.BIN")
  [ "$status" -eq 1 ] || line="FAIL the virtual PC's no-card run ended with status $status"
  report "$1" "$line" "$("$compare" vectors "$dir/BEFORE.BIN" "$dir/SAVESTAT.BIN")"
}

# A private Xvfb for a case; sets $xvfb and DISPLAY.
start_xvfb() {  # start_xvfb DIR
  local fd display
  exec {fd}<> <(:)
  Xvfb -displayfd "$fd" -screen 0 800x600x24 -nolisten tcp >"$1/xvfb.log" 2>&1 &
  xvfb=$!
  if ! read -r -t 10 display <&"$fd"; then
    exec {fd}<&-
    kill $xvfb
    return 1
  fi
  exec {fd}<&-
  export DISPLAY=:$display
}

# Waits for the window of the DOSBox that $dosbox started; sets $window.
wait_for_window() {
  local i
  window=""
  for i in $(seq 1 100); do
    window=$(xdotool search --class dosbox 2>/dev/null | head -1)
    [ -n "$window" ] && break
    kill -0 $dosbox 2>/dev/null || break
    sleep 0.1
  done
  [ -n "$window" ] || return 1
  sleep 1  # DOSBox takes keys once its window is up and mapped
}

# Starts DOSBox on PROGRAM in the case's Xvfb and waits for its window.
start_dosbox() {  # start_dosbox DIR PROGRAM
  local attempt
  # Now and then SDL cannot open a display that has just come up: try again.
  for attempt in 1 2 3; do
    SDL_AUDIODRIVER=dummy timeout 120 dosbox -conf "$1/dosbox.conf" \
      -c "mount c \"$1\"" -c "c:" -c "SAVESTAT.COM BEFORE.BIN" -c "$2" -c "SAVESTAT.COM" -c "exit" >"$1/dosbox-$2.log" 2>&1 &
    dosbox=$!
    wait_for_window && return 0
    kill $dosbox 2>/dev/null
    wait $dosbox 2>/dev/null
    sleep 1
  done
  return 1
}

# Screenshots until the revealed picture is there (the reveal's pace is
# DOSBox's: it takes a few seconds of wall time); sets $picture.
wait_for_picture() {  # wait_for_picture DIR [CAPTURES, default DIR/cap]
  picture="FAIL picture: no screenshot"
  local i shot
  for i in $(seq 1 30); do
    sleep 1.5
    xdotool key --window "$window" ctrl+F5 2>/dev/null
    sleep 0.5
    shot=$(ls -t "${2:-$1/cap}"/*.png 2>/dev/null | head -1)
    [ -n "$shot" ] || continue
    picture=$("$compare" picture "$shot" "$1/virtual.png" "$picture_bin")
    case $picture in ok*) return 0 ;; esac
  done
  return 1
}

# Keys typed during the show must not reach the BIOS; then Escape ends it and
# SAVESTAT.COM saves what the program left.
end_show() {  # end_show DIR
  xdotool key --window "$window" --delay 80 a b c 1 Return space F1 Tab 2>/dev/null
  sleep 2
  [ "${capture_sound:-0}" -eq 1 ] && xdotool key --window "$window" ctrl+F6 2>/dev/null  # stop the sound capture
  sleep 0.3
  xdotool key --window "$window" Escape 2>/dev/null
  local i
  for i in $(seq 1 300); do
    [ -s "$1/SAVESTAT.BIN" ] && break
    sleep 0.1
  done
  wait $dosbox 2>/dev/null
}

show_case() {  # show_case MACHINE VIDEO [none: no Sound Blaster] [NAME]
  local sound=${3:-sb}
  local name=${4:-$1}
  [ "$sound" = none ] && name=$1-without-sound-blaster
  local dir=$work/$name
  mkdir -p "$dir/cap"
  [ -e "$dir/LOADER.EXE" ] || cp "$exe" "$dir/LOADER.EXE"
  [ -e "$dir/LOADTRC.EXE" ] || cp "$traced_exe" "$dir/LOADTRC.EXE"
  cp "$savestat" "$dir/SAVESTAT.COM"
  if [ "$sound" = none ]; then dosbox_conf "$1" "$dir" none; else dosbox_conf "$1" "$dir"; fi
  virtual_pc "$2" "$dir" "$sound" || { report "$1" "FAIL the virtual PC's run failed: $(head -c 300 "$dir/virtual.err")"; return; }

  start_xvfb "$dir" || { report "$1" "FAIL Xvfb did not start"; return; }

  if ! start_dosbox "$dir" LOADER.EXE; then
    report "$1" "FAIL no DOSBox window: $(grep -v XGetInputFocus "$dir/dosbox-LOADER.EXE.log" | tail -1)"
    kill $dosbox $xvfb 2>/dev/null
    return
  fi
  capture_sound=1
  xdotool key --window "$window" ctrl+F6 2>/dev/null  # start the sound capture
  wait_for_picture "$dir"
  end_show "$dir"
  local text music wav vectors
  text=$("$compare" text "$dir/SAVESTAT.BIN" "$end_screen_bin" 0)
  # The program puts back the timer's and the keyboard's vectors it hooked.
  vectors=$("$compare" vectors "$dir/BEFORE.BIN" "$dir/SAVESTAT.BIN")
  wav=$(ls "$dir"/cap/*.wav 2>/dev/null | head -1)
  if [ -n "$wav" ] && [ "$sound" = none ]; then
    music=$("$compare" silence "$wav")
  elif [ -n "$wav" ]; then
    music=$("$compare" music "$wav" "$dir/virtual.wav" "$music_threshold")
  else
    music="FAIL music: DOSBox wrote no sound capture"
  fi
  report "$name" "$picture" "$text" "$music" "$vectors"

  # The test build's in-program trace against the virtual PC's --trace.
  capture_sound=0
  rm -f "$dir/SAVESTAT.BIN"
  local trace="FAIL trace: no DOSBox window"
  if start_dosbox "$dir" LOADTRC.EXE; then
    wait_for_picture "$dir"
    end_show "$dir"
    trace=$("$compare" trace "$dir/TRACE.BIN" "$dir/virtual.trace")
  fi
  report "$name" "$trace"
  kill $xvfb 2>/dev/null
  wait $xvfb 2>/dev/null
}

# A user's own loader: make_loader_exe fills LOADER.EXE's (and the test
# build's) slots with the sample photo, ANSI art and MIDI tune; the show is
# compared with the loader run on the same files, the picture and end screen
# with what png_to_picture and ansi_to_bin make of them.
own_assets_case() {
  local own=$root/tests/host/assetkit/own_loader
  local dir=$work/svga_et4000-own-assets
  mkdir -p "$dir"
  local files=(--picture "$own/photo.png" --end-screen "$own/bbs.ans" --song "$own/tune.mid")
  if ! "$build/make_loader_exe" "${files[@]}" "$dir/LOADER.EXE" >"$dir/make.log" 2>&1 ||
     ! "$build/make_loader_exe" "${files[@]}" --template "$traced_exe" "$dir/LOADTRC.EXE" >>"$dir/make.log" 2>&1 ||
     ! "$build/png_to_picture" "$own/photo.png" "$dir/picture.bin" "$dir/palette.bin" >>"$dir/make.log" 2>&1 ||
     ! "$build/ansi_to_bin" "$own/bbs.ans" "$dir/end_screen.bin" >>"$dir/make.log" 2>&1; then
    report svga_et4000-own-assets "FAIL the own assets could not be made: $(tail -1 "$dir/make.log")"
    return
  fi
  own_options=("${files[@]}")
  picture_bin=$dir/picture.bin
  end_screen_bin=$dir/end_screen.bin
  show_case svga_et4000 et4000 sb svga_et4000-own-assets
  own_options=()
  picture_bin=$root/program/assets/data/picture.bin
  end_screen_bin=$root/program/assets/data/end_screen.bin
}

# scripts/dosbox.sh as a user runs it: from a folder of their own, with a
# TMPDIR whose path holds a space and a double quote (which DOSBox's MOUNT
# cannot take). The show must run, Ctrl+F5 put its screenshot into the
# user's folder, and DOSBox's EXIT leave no drive folder behind.
dosbox_script_case() {
  local dir=$work/dosbox-script
  local caller=$dir/caller tmp="$dir/tmp \"quoted\""
  mkdir -p "$caller" "$tmp"
  cp "$exe" "$dir/LOADER.EXE"
  virtual_pc et4000 "$dir" sb || { report dosbox-script "FAIL the virtual PC's run failed: $(head -c 300 "$dir/virtual.err")"; return; }
  start_xvfb "$dir" || { report dosbox-script "FAIL Xvfb did not start"; return; }
  (cd "$caller" && TMPDIR=$tmp SDL_AUDIODRIVER=dummy exec timeout 120 bash "$root/scripts/dosbox.sh" svga_et4000 "$dir/LOADER.EXE") \
    >"$dir/dosbox.log" 2>&1 &
  dosbox=$!
  local drive="FAIL drive: DOSBox did not end"
  if wait_for_window; then
    wait_for_picture "$dir" "$caller/capture"
    xdotool key --window "$window" Escape 2>/dev/null
    sleep 3
    xdotool type --window "$window" --delay 80 exit 2>/dev/null
    xdotool key --window "$window" Return 2>/dev/null
    local i
    for i in $(seq 1 100); do
      kill -0 $dosbox 2>/dev/null || break
      sleep 0.1
    done
    if ! kill -0 $dosbox 2>/dev/null; then
      wait $dosbox
      if [ -z "$(ls -A "$tmp")" ]; then drive="ok drive: mounted from a TMPDIR with a double quote, removed after EXIT"
      else drive="FAIL drive: left in TMPDIR: $(ls -A "$tmp")"; fi
    fi
  else
    picture="FAIL picture: no DOSBox window ($(tail -1 "$dir/dosbox.log"))"
  fi
  report dosbox-script "$picture" "$drive"
  kill $dosbox $xvfb 2>/dev/null
  wait $xvfb 2>/dev/null
}

# LOADER_DOS_CASES picks some of the machines (e.g. "svga_et4000 vgaonly").
cases=${LOADER_DOS_CASES:-svga_et4000 svga_paradise svga_s3 svga_et4000-without-sound-blaster vgaonly svga_et3000 svga_et4000-own-assets dosbox-script}
for machine in $cases; do
  case $machine in
    svga_et4000) show_case svga_et4000 et4000 ;;
    svga_paradise) show_case svga_paradise paradise ;;
    svga_s3) show_case svga_s3 vesa ;;
    svga_et4000-without-sound-blaster) show_case svga_et4000 et4000 none ;;
    vgaonly) no_card_case vgaonly vga ;;
    svga_et3000) no_card_case svga_et3000 vga ;;
    svga_et4000-own-assets) own_assets_case ;;
    dosbox-script) dosbox_script_case ;;
    *) echo "unknown machine $machine (svga_et4000 svga_paradise svga_s3 vgaonly svga_et3000 svga_et4000-own-assets dosbox-script)" >&2; exit 2 ;;
  esac
done

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
