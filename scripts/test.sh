#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds everything and runs the tests: the test preset named like the build
# preset ($LOADER_PRESET, "default": every test, the soak included), in
# $LOADER_BUILD_DIR when set. `LOADER_TESTS=fast` leaves the soak out.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
tests=${LOADER_TESTS:-${LOADER_PRESET:-default}}
if [ -n "${LOADER_BUILD_DIR:-}" ]; then
  ctest --preset "$tests" --test-dir "$LOADER_BUILD_DIR" -j "$(nproc)"
else
  ctest --preset "$tests" -j "$(nproc)"
fi
