#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the WebAssembly targets with Debian's emscripten, offline, into
# build-wasm/ (or $LOADER_WASM_BUILD_DIR): the web page's kit,
# make_loader_exe.js and make_loader_exe.wasm, and its virtual PC,
# loader_pc.js and loader_pc.wasm (with the native build's vga_font_source,
# built first into build/ or $LOADER_BUILD_DIR). Installs emscripten and what it
# needs when run as root (scripts/deps.sh wasm); the C libraries come from
# Debian's source packages, fetched once into the build folder
# (cmake/wasm_libraries.cmake). Extra arguments go to cmake's build step
# (--target NAME, ...).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh wasm
dir=${LOADER_WASM_BUILD_DIR:-build-wasm}
# The virtual PC's font table is written by a tool of the native build.
native=${LOADER_BUILD_DIR:-build}
case $native in /*) ;; *) native=$PWD/$native ;; esac
LOADER_BUILD_TARGETS=vga_font_source bash scripts/build.sh >/dev/null
cmake --preset wasm -B "$dir" -DLOADER_NATIVE_BUILD_DIR="$native" >/dev/null
cmake --build "$dir" -j "${LOADER_JOBS:-$(nproc)}" "$@"
