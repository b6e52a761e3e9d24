#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs LOADER.EXE in Bochs 2.7, whose CPU enforces real-mode segment limits
# and the protection rules and whose VESA BIOSes move the window in steps
# finer than 64 KB, and compares each run with the virtual PC. There is no
# DOS to be had: the floppy boots a stand-in of our own
# (targets/dos/check/boot_floppy.S) that loads the EXE as DOS does, serves
# its INT 21h calls and reports on Bochs's port E9h. Cases:
#   vbe: Bochs's VBE with the LGPL VGA BIOS (32 KB granularity), with a Sound
#     Blaster 16: display memory after the show holds the picture byte for
#     byte, and the picture the show had on the screen equals the virtual
#     PC's with the granularity the BIOS reports, outside entries 234-249;
#     the end screen in text memory, exit status 0 and only Escape in the
#     BIOS keyboard buffer after a, b, 1, Enter typed during the show;
#     vectors 08h and 09h restored; the music's loudness envelope against the
#     virtual PC's WAV of the same show;
#   cirrus: the Cirrus CL-GD5446 with its VGA BIOS (16 KB granularity), no
#     Sound Blaster: the same display memory, picture, end screen and vector
#     checks;
#   no-extension: a plain VGA: the no-card message byte for byte, status 1;
#   v86: the program run as a virtual-8086 task: its refusal, status 3.
# Bochs 2.7's oldest CPU model is a Pentium: the 386 check's refusal is not
# run here. Each Bochs run is bounded by `timeout`; the cases run two at a
# time in one private Xvfb (Bochs's X display; Debian builds no headless one).
# Prints "N passed, M failed".
#   scripts/bochs_check.sh [BUILD_DIR]      (default build/, built first)
set -uo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${1:-${LOADER_BUILD_DIR:-build}}

bash scripts/deps.sh bochs-check || exit 1
if [ $# -eq 0 ]; then
  LOADER_BUILD_DIR=$build bash scripts/build.sh >/dev/null || { echo "build failed" >&2; exit 1; }
fi
exe=$build/dos/LOADER.EXE
boot=$build/dos/BOOTDOS.BIN
compare=$build/dos/compare_runs
loader=$build/loader
for f in "$exe" "$boot" "$compare" "$loader"; do
  [ -e "$f" ] || { echo "missing $f: build first (scripts/build.sh)" >&2; exit 1; }
done
picture_bin=$root/program/assets/data/picture.bin
end_screen_bin=$root/program/assets/data/end_screen.bin
bochs_share=/usr/share/bochs
vgabios=/usr/share/vgabios

# Bochs renders its FM chip a tenth of a second at a time (its mixer's
# packet), applying the register writes made since the last one at its
# start, and paces its WAV file by the host's clock: the envelope is compared
# in 100 ms windows with the time scale free by 3%. Measured here: 0.86 for
# the song, 0.56 for it reversed, 0 for silence.
music_threshold=${LOADER_BOCHS_MUSIC_THRESHOLD:-0.75}
# The keyboard peek of the show loop at which the stand-in types the keys
# (about 35 a second at the VESA mode's 70 Hz): seven seconds of music in the
# vbe case, the shortest show in the others.
music_peeks=240
short_peeks=30

# LOADER_BOCHS_KEEP=DIR keeps each case's files (floppy, Bochs's output and
# log, the records, screen.png, the WAVs) in DIR/CASE.
if [ -n "${LOADER_BOCHS_KEEP:-}" ]; then
  work=$LOADER_BOCHS_KEEP
  mkdir -p "$work" && rm -f "$work"/*/report
  trap 'kill $(jobs -p) 2>/dev/null' EXIT
else
  work=$(mktemp -d)
  trap 'kill $(jobs -p) 2>/dev/null; rm -rf "$work"' EXIT
fi

exec {fd}<> <(:)
Xvfb -displayfd "$fd" -screen 0 800x600x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
read -r -t 10 display <&"$fd" || { echo "Xvfb did not start" >&2; exit 1; }
exec {fd}<&-
export DISPLAY=:$display

# Each case's lines go to DIR/report; they are printed and counted at the end.
report() {  # report DIR NAME RESULT-LINE...
  local dir=$1 name=$2 line
  shift 2
  for line in "$@"; do echo "$name: $line" >>"$dir/report"; done
}

little32() {  # little32 VALUE: four bytes, little-endian, as printf escapes
  printf '\\x%02x\\x%02x\\x%02x\\x%02x' $(($1 & 255)) $(($1 >> 8 & 255)) $(($1 >> 16 & 255)) $(($1 >> 24 & 255))
}

# The floppy: the boot sector and stand-in, the EXE from sector 17, the
# parameter block at 0x1F0 (run mode byte, then the keys' peek as a word).
make_floppy() {  # make_floppy DIR MODE PEEKS
  cat "$boot" "$exe" >"$1/floppy.img"
  if [ "$(stat -c %s "$1/floppy.img")" -gt 1474560 ]; then
    echo "FAIL the EXE does not fit on a 1.44 MB floppy" >"$1/floppy.err"
    return 1
  fi
  truncate -s 1474560 "$1/floppy.img"
  printf "\\x$(printf %02x "$2")\\x00\\x$(printf %02x $(($3 & 255)))\\x$(printf %02x $(($3 >> 8)))" |
    dd of="$1/floppy.img" bs=1 seek=$((0x1F0)) conv=notrunc status=none
}

# A PC as the case asks: 4 MB, a Pentium at 25 MIPS, the floppy, port E9h.
bochs_conf() {  # bochs_conf DIR VIDEO SOUND(sb|none) CLOCK
  local vga
  case $2 in
    vbe) vga="vgaromimage: file=$bochs_share/VGABIOS-lgpl-latest
vga: extension=vbe" ;;
    cirrus) vga="vgaromimage: file=$vgabios/vgabios.cirrus.bin
pci: enabled=1, chipset=i440fx, slot1=cirrus
vga: extension=cirrus" ;;
    none) vga="vgaromimage: file=$bochs_share/VGABIOS-lgpl-latest
vga: extension=none" ;;
  esac
  local sound="sound: driver=dummy"
  # The SB16 stays off unless its DMA timer is set (no DMA is used here).
  [ "$3" = sb ] && sound="sound: driver=dummy, waveoutdrv=file, waveout=$1/bochs.wav
sb16: enabled=1, wavemode=1, dmatimer=500000"
  cat >"$1/bochsrc" <<CONF
megs: 4
romimage: file=$bochs_share/BIOS-bochs-latest
$vga
floppya: 1_44=$1/floppy.img, status=inserted
boot: floppy
cpu: model=pentium, ips=25000000
clock: sync=$4, time0=946684800
display_library: x
port_e9_hack: enabled=1
$sound
speaker: enabled=0
log: $1/bochs.log
panic: action=fatal
error: action=report
info: action=report
CONF
  # Debian's Bochs starts in its debugger: stop where the stand-in ends
  # (finish, 0000:7DC0) and quit.
  printf 'lb 0x7dc0\nc\nquit\n' >"$1/debugger.rc"
}

# Runs Bochs on the case's floppy and splits the stand-in's records into DIR.
run_bochs() {  # run_bochs DIR; sets $records to the split's line
  timeout 90 bochs -q -f "$1/bochsrc" -rc "$1/debugger.rc" >"$1/bochs.out" 2>"$1/bochs.err" </dev/null
  local status=$?
  records=$("$compare" records "$1/bochs.out" "$1")
  if [ "$status" -eq 124 ]; then
    records="FAIL Bochs did not finish in 90 s ($records)"
  elif [ ! -s "$1/exit.bin" ]; then
    records="$records; Bochs: $(grep -m1 -E '>>PANIC<<|e\[' "$1/bochs.log" 2>/dev/null || tail -1 "$1/bochs.err")"
  fi
}

# Seconds from the program's start to the typed keys, from the BIOS ticks.
keys_after() {  # keys_after DIR
  od -An -tu4 -w16 "$1/times.bin" | awk '{ printf "%.2f", ($3 - $1) / 18.2065 }'
}

show_case() {  # show_case NAME VIDEO SOUND PEEKS CLOCK
  local name=$1 dir=$work/$1
  mkdir -p "$dir"
  make_floppy "$dir" 0 "$4" || { report "$dir" "$name" "$(cat "$dir/floppy.err")"; return; }
  bochs_conf "$dir" "$2" "$3" "$5"
  run_bochs "$dir"
  case $records in ok*) ;; *) report "$dir" "$name" "$records"; return ;; esac
  # The virtual PC's VESA BIOS with the granularity Bochs's BIOS reported.
  local granularity keys_at sound_option=none
  granularity=$(od -An -tu2 "$dir/window.bin" | tr -d ' ')
  [ "$3" = sb ] && sound_option=sb
  # The same show: Escape as long after the program's start (0.5 s on the
  # virtual PC) as the keys came in Bochs.
  keys_at=$(awk -v k="$(keys_after "$dir")" 'BEGIN { printf "%.2f", 0.5 + k }')
  if ! "$loader" --headless --video vesa --vesa-granularity "$granularity" --sound "$sound_option" \
      --keys "esc@$keys_at" --screenshot "$dir/virtual.png@1.4" --wav "$dir/virtual.wav" --hold 0 \
      --no-end-screen >"$dir/virtual.txt" 2>"$dir/virtual.err"; then
    report "$dir" "$name" "FAIL the virtual PC's run with granularity $granularity failed: $(head -c 300 "$dir/virtual.err")"
    return
  fi
  local display picture text vectors
  display=$("$compare" display "$dir/display.bin" "$picture_bin")
  picture=$("$compare" picture "$dir/screen.png" "$dir/virtual.png" "$picture_bin")
  picture="${picture} (granularity $granularity KB)"
  text=$("$compare" text "$dir/exit.bin" "$end_screen_bin" 0)
  vectors=$("$compare" vectors "$dir/vectors.bin")
  report "$dir" "$name" "$display" "$picture" "$text" "$vectors"
  if [ "$3" = sb ]; then
    local wav=$dir/bochs.wav music
    if [ -s "$wav" ]; then
      # Bochs quits before its WAV writer closes the file, which leaves the
      # header's two sizes at 0: they are the file's.
      local bytes
      bytes=$(stat -c %s "$wav")
      printf "$(little32 $((bytes - 8)))" | dd of="$wav" bs=1 seek=4 conv=notrunc status=none
      printf "$(little32 $((bytes - 44)))" | dd of="$wav" bs=1 seek=40 conv=notrunc status=none
      music=$("$compare" music "$wav" "$dir/virtual.wav" "$music_threshold" 100 3)
    else
      music="FAIL music: Bochs wrote no WAV"
    fi
    report "$dir" "$name" "$music"
  fi
}

# A run that ends with a message and a status: the message byte for byte.
message_case() {  # message_case NAME VIDEO MODE STATUS EXPECTED-FILE
  local name=$1 dir=$work/$1
  mkdir -p "$dir"
  make_floppy "$dir" "$3" "$short_peeks" || { report "$dir" "$name" "$(cat "$dir/floppy.err")"; return; }
  bochs_conf "$dir" "$2" none none
  run_bochs "$dir"
  case $records in ok*) ;; *) report "$dir" "$name" "$records"; return ;; esac
  report "$dir" "$name" "$("$compare" message "$dir/stdout.bin" "$5" "$dir/exit.bin" "$4")" \
    "$("$compare" vectors "$dir/vectors.bin")"
}

no_extension_case() {
  mkdir -p "$work/no-extension"
  "$loader" --headless --video vga --no-end-screen >"$work/no-extension/virtual.txt" 2>/dev/null
  message_case no-extension none 0 1 "$work/no-extension/virtual.txt"
}

v86_case() {
  mkdir -p "$work/v86"
  printf 'This loader needs real mode, but the CPU runs in virtual 8086 mode.\r\nStart it without a memory manager (EMM386, QEMM) or Windows.\r\n' \
    >"$work/v86/expected.txt"
  message_case v86 vbe 1 3 "$work/v86/expected.txt"
}

# LOADER_BOCHS_CASES picks some of them (e.g. "vbe v86").
cases=${LOADER_BOCHS_CASES:-vbe cirrus no-extension v86}
run_case() {
  case $1 in
    # The music needs Bochs's clock to keep to the host's, as its WAV does.
    vbe) show_case vbe vbe sb "$music_peeks" realtime ;;
    cirrus) show_case cirrus cirrus none "$short_peeks" none ;;
    no-extension) no_extension_case ;;
    v86) v86_case ;;
    *) echo "unknown case $1 (vbe cirrus no-extension v86)" >&2; return 2 ;;
  esac
}
for c in $cases; do
  case $c in vbe | cirrus | no-extension | v86) ;; *) run_case "$c"; exit 2 ;; esac
done
# Two lanes: the vbe case alone (it runs at the host's pace), the rest after
# one another.
lane_one=() lane_two=()
for c in $cases; do
  if [ "$c" = vbe ]; then lane_one+=("$c"); else lane_two+=("$c"); fi
done
(for c in "${lane_one[@]}"; do run_case "$c"; done) &
lane=$!
for c in "${lane_two[@]}"; do run_case "$c"; done
wait $lane

passed=0
failed=0
for c in $cases; do
  while IFS= read -r line; do
    echo "$line"
    case ${line#*: } in ok*) passed=$((passed + 1)) ;; *) failed=$((failed + 1)) ;; esac
  done <"$work/$c/report"
done
echo "not run: the 386 check's refusal (Bochs 2.7's oldest CPU model is a Pentium)"
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
