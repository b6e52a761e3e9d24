#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# How converted MIDI songs sound against a General MIDI rendering of the same
# files: for each song, the share of the 8-18 kHz band in the whole RMS (where
# the drums' noise lies) and the dynamics (dB between the loud and the quiet
# moments: the 99th and the 1st percentile of the RMS of 50 ms windows, the
# window of sox's stats, leaving out the silent ones, below -60 dBFS), over the whole song from its first sound (the
# length of the General MIDI rendering less 2 s of its reverb) or its first
# SECONDS.
#   scripts/song_bench.sh [--loader PATH] [--seconds N] [--drums MODE]... [FILE.mid...]
# The reference is fluidsynth with the FluidR3 GM SoundFont; the loader's is
# its --wav of the show with the song. Without files: three of openttd-openmsx's
# songs. --drums may be given more than once (one row per mode); without it,
# the converter's default. A benchmark, not a test: it prints a table.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh fluidsynth fluid-soundfont-gm sox openttd-openmsx python3

loader=build/loader
seconds=0
modes=()
files=()
while [ $# -gt 0 ]; do
  case $1 in
    --loader) loader=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    --drums) modes+=("$2"); shift 2 ;;
    *) files+=("$1"); shift ;;
  esac
done
[ -x "$loader" ] || { echo "no loader at $loader: build it first (scripts/build.sh)" >&2; exit 1; }
music=/usr/share/games/openttd/baseset/openmsx
[ ${#files[@]} -gt 0 ] || files=("$music/the_fast_route.mid" "$music/city_blues_redfarn.mid" "$music/modern_motion.mid")
[ ${#modes[@]} -gt 0 ] || modes=(default)
soundfont=/usr/share/sounds/sf2/FluidR3_GM.sf2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# measure WAV: "band-share band-RMS whole-RMS dynamics-dB" over $seconds s from the first sound.
measure() {
  sox -q "$1" -r 44100 -c 1 -b 16 "$work/whole.wav"
  sox -q "$work/whole.wav" "$work/band.wav" sinc 8000-18000
  python3 - "$work/whole.wav" "$work/band.wav" "$seconds" <<'PY'
import array, math, sys, wave
def samples(path):
    with wave.open(path) as w:
        a = array.array('h', w.readframes(w.getnframes()))
        return a, w.getframerate()
whole, rate = samples(sys.argv[1])
band, _ = samples(sys.argv[2])
span = int(float(sys.argv[3]) * rate)
onset = next((i for i, v in enumerate(whole) if abs(v) > 300), 0)
whole, band = whole[onset:onset + span], band[onset:onset + span]
def rms(a):
    return math.sqrt(sum(v * v for v in a) / max(len(a), 1)) / 32768
n = rate // 20
windows = [rms(whole[i:i + n]) for i in range(0, len(whole) - n + 1, n)]
db = sorted(20 * math.log10(w) for w in windows if w > 0.001)
pick = lambda q: db[int(q * (len(db) - 1))]
print(f"{rms(band) / rms(whole):.3f} {rms(band):.4f} {rms(whole):.4f} {pick(0.99) - pick(0.01):.1f}")
PY
}

printf '%-28s %-10s %-24s %s\n' "song" "render" "band share (band/whole)" "dynamics"
for f in "${files[@]}"; do
  name=$(basename "$f")
  fluidsynth -ni -q -r 44100 -F "$work/gm.wav" "$soundfont" "$f" >/dev/null 2>&1
  span=$seconds
  [ "$span" != 0 ] || span=$(python3 -c "print(max(1, int(float('$(soxi -D "$work/gm.wav")') - 2)))")
  read -r share band whole dyn < <(seconds=$span measure "$work/gm.wav")
  printf '%-28s %-10s %-24s %s dB\n' "$name" "GM" "$share ($band/$whole)" "$dyn"
  for mode in "${modes[@]}"; do
    drums=()
    [ "$mode" = default ] || drums=(--drums "$mode")
    "$loader" --headless --no-end-screen --song "$f" "${drums[@]}" --keys "esc@$((span + 5))" \
      --max-time $((span + 10)) --wav "$work/loader.wav" >/dev/null 2>&1
    read -r share band whole dyn < <(seconds=$span measure "$work/loader.wav")
    printf '%-28s %-10s %-24s %s dB\n' "" "loader${drums[*]:+ ${drums[1]}}" "$share ($band/$whole)" "$dyn"
  done
done
