#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the loader and runs the show: in a window when there is a display,
# headless otherwise. Arguments go to the loader (see: build/loader --help).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
exec build/loader "$@"
