#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the web page (scripts/web-build.sh, with its optional LOADER.EXE path,
# taken from the folder this is run in as there) and serves it on
# http://127.0.0.1:8080/ (port: $LOADER_WEB_PORT) until Ctrl+C.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/web-build.sh" "$@"
port=${LOADER_WEB_PORT:-8080}
echo "Open http://127.0.0.1:$port/ (Ctrl+C stops the server)"
exec python3 -m http.server "$port" --bind 127.0.0.1 --directory "${LOADER_WEB_DIR:-$root/build/web}"
