#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Fuzzes the FM music driver's CMF reader, the end screen's ANSI/BIN reader,
# the song's CMF check and MIDI converter and the picture's decoders (any
# input within libFuzzer's 2 GB memory limit), each for a bounded time (default
# 60 s): builds the libFuzzer targets with clang into build-fuzz/ and runs each
# on a copy of its committed corpus.
# Installs clang as root when it is missing (scripts/deps.sh fuzz).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
bash scripts/deps.sh build fuzz
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)"
corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
# Each target fuzzes from a copy of its own committed corpus for SECONDS.
mkdir "$corpus/cmf" "$corpus/ansi" "$corpus/song" "$corpus/picture"
cp tests/on_machine/driver/corpus/* "$corpus/cmf"/
cp tests/host/assetkit/ansi_corpus/* "$corpus/ansi"/
cp tests/host/assetkit/song_corpus/* "$corpus/song"/
cp tests/host/assetkit/picture_corpus/* "$corpus/picture"/
build-fuzz/cmf_driver_fuzz -max_total_time="$seconds" -max_len=4096 -print_final_stats=1 "$corpus/cmf"
build-fuzz/ansi_reader_fuzz -max_total_time="$seconds" -max_len=8192 -print_final_stats=1 "$corpus/ansi"
build-fuzz/song_import_fuzz -max_total_time="$seconds" -max_len=8192 -print_final_stats=1 "$corpus/song"
build-fuzz/picture_decode_fuzz -max_total_time="$seconds" -max_len=16384 -timeout=30 -rss_limit_mb=1024 \
  -print_final_stats=1 "$corpus/picture"
