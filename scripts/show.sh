#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the loader (only it and what it links: the tests wait for
# scripts/test.sh) and runs the show: in a window when there is a display,
# headless otherwise. Arguments go to the loader (see: build/loader --help).
set -euo pipefail
cd "$(dirname "$0")/.."
LOADER_BUILD_TARGETS=loader bash scripts/build.sh
exec build/loader "$@"
