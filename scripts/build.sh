#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Configures and builds with a preset of CMakePresets.json: "default" into
# build/ unless $LOADER_PRESET names another (release, make, sanitize, fuzz)
# and $LOADER_BUILD_DIR another folder; $LOADER_BUILD_TARGETS (names with
# spaces between) builds only those targets and what they need, instead of
# everything with the tests. Extra arguments go to cmake.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
preset=${LOADER_PRESET:-default}
targets=()
for t in ${LOADER_BUILD_TARGETS:-}; do targets+=(--target "$t"); done
if [ -n "${LOADER_BUILD_DIR:-}" ]; then
  cmake --preset "$preset" -B "$LOADER_BUILD_DIR" "$@" >/dev/null
  cmake --build "$LOADER_BUILD_DIR" -j "$(nproc)" "${targets[@]}"
else
  cmake --preset "$preset" "$@" >/dev/null
  cmake --build --preset "$preset" -j "$(nproc)" "${targets[@]}"
fi
