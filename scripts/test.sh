#!/usr/bin/env bash
# Builds everything and runs the tests.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
cd "${LOADER_BUILD_DIR:-build}"
ctest --output-on-failure -j "$(nproc)"
