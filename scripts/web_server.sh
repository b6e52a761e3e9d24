# SPDX-License-Identifier: MIT
# A static server for the built page on a free port of the loopback address,
# for the scripts that load the page in a browser (sourced by
# scripts/web-check.sh and scripts/web_cpu.sh).
#   start_web_server DIR LOG   serves DIR, its log in LOG; sets web_port and
#                              web_server (its PID, for the caller's EXIT trap)
start_web_server() {
  local dir=$1 log=$2
  python3 -u -m http.server 0 --bind 127.0.0.1 --directory "$dir" >"$log" 2>&1 &
  web_server=$!
  web_port=""
  for _ in $(seq 50); do
    web_port=$(sed -n 's/^Serving HTTP on 127.0.0.1 port \([0-9]*\).*/\1/p' "$log")
    [ -n "$web_port" ] && return 0
    sleep 0.1
  done
  echo "the static server did not start:" >&2
  cat "$log" >&2
  return 1
}
