# SPDX-License-Identifier: MIT
# The CPU share of a show, for the benchmark scripts that source this file
# (scripts/window_cpu.sh, scripts/web_cpu.sh): a private Xvfb display, a
# program run in it with its sound played through SDL's disk audio driver into
# /dev/null (synthesised and consumed at the device's pace, as on a sound
# card), and utime+stime of the program and every process it started
# (/proc/PID/stat of each) over a fixed stretch of wall time after a warm-up,
# as a share of one core, the X server's share beside it.
#
# The sourcing script sets before use:
#   work      a scratch folder of its own
#   script    its name, for messages
#   seconds   the measured stretch; warmup  the seconds before it
# and calls stop_display from its EXIT trap.

ticks=$(getconf CLK_TCK)
xpid=""

# utime+stime of a process, in clock ticks (fields 14 and 15, counted after
# the command name, which may hold spaces); 0 once it has gone.
cpu_ticks() { { sed 's/.*) //' "/proc/$1/stat" 2>/dev/null || echo; } | awk '{ print $12 + $13 }'; }

# The process and all its descendants, one PID a line; with a second
# argument "children", its descendants only.
process_tree() {
  ps -e -o pid=,ppid= | awk -v root="$1" -v only="${2:-}" '
    { parent[$1] = $2 }
    END {
      if (only != "children") print root
      do {
        added = 0
        for (p in parent) if (!(p in tree) && (parent[p] == root || parent[p] in tree)) { tree[p] = 1; added = 1 }
      } while (added)
      for (p in tree) print p
    }'
}

# utime+stime of every thread of the process and its descendants (with
# "children": of its descendants only), one "PID/TID TICKS KIND:THREAD" line
# each; KIND is a Chromium process's --type (renderer, gpu-process, utility),
# or the program's own name.
thread_ticks() {
  local p kind
  for p in $(process_tree "$1" "${2:-}"); do
    # (Chromium rewrites its processes' command lines into one string.)
    kind=$(tr '\0' ' ' 2>/dev/null <"/proc/$p/cmdline" | grep -o -- '--type=[a-z-]*' | head -n1 | sed 's/^--type=//' || true)
    [ -n "$kind" ] || kind=$(sed 's/^[^(]*(\(.*\)).*/\1/' "/proc/$p/stat" 2>/dev/null || true)
    # A line of stat: TID (NAME) STATE PPID ...; the name may hold spaces and
    # brackets, so it ends at the last ")".
    cat /proc/"$p"/task/*/stat 2>/dev/null | awk -v pid="$p" -v kind="$kind" '{
      first = index($0, "("); last = first
      while ((i = index(substr($0, last + 1), ")")) > 0) last += i
      split(substr($0, last + 2), f, " ")
      print pid "/" $1, f[12] + f[13], kind ":" substr($0, first + 1, last - first - 1)
    }' || true
  done
}

tree_ticks() { thread_ticks "$1" | awk '{ s += $2 } END { print s + 0 }'; }

# A private X server on a free display ($display), with a screen of WxH.
start_display() {
  rm -f "$work/display"
  Xvfb -displayfd 3 -screen 0 "${1}x24" -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  xpid=$!
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
  [ -s "$work/display" ] || { echo "$script: Xvfb did not start:" >&2; cat "$work/xvfb.log" >&2; exit 1; }
  display=":$(head -n1 "$work/display")"
}

stop_display() {
  [ -n "$xpid" ] || return 0
  kill "$xpid" 2>/dev/null || true
  wait "$xpid" 2>/dev/null || true
  xpid=""
}

# Waits until the log holds a line with TEXT (the program says it is ready);
# false when the program ends first or 300 s pass.
wait_for_line() {
  local log=$1 text=$2 pid=$3
  for _ in $(seq 6000); do
    grep -q "$text" "$log" 2>/dev/null && return 0
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.05
  done
  return 1
}

# measure NAME [--ready TEXT] [--done TEXT] [--threads FILE] [--children] COMMAND...
# Runs the command in the display and prints "program% server%": the share of
# the program with every process it started (with --children: of the
# processes it started, not its own: a driver of a browser), and the X
# server's. With
# --ready, the warm-up starts when the program's output says TEXT (a
# browser's page has started the show); without it, at once. With --done,
# the program is stopped only once its output says TEXT (it has reported on
# the stretch). Its output stays in $work/NAME.log. With --threads, each
# thread's share goes to FILE, largest first ("SHARE% KIND:THREAD").
measure() {
  local name=$1 ready="" finished="" threads="" which=""
  shift
  while [ $# -gt 0 ]; do
    case $1 in
      --ready) ready=$2; shift 2 ;;
      --done) finished=$2; shift 2 ;;
      --threads) threads=$2; shift 2 ;;
      --children) which=children; shift ;;
      *) break ;;
    esac
  done
  DISPLAY=$display SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null "$@" >"$work/$name.log" 2>&1 &
  local pid=$!
  if [ -n "$ready" ] && ! wait_for_line "$work/$name.log" "$ready" "$pid"; then
    echo "$script: $name did not say \"$ready\":" >&2
    cat "$work/$name.log" >&2
    exit 1
  fi
  sleep "$warmup"
  if ! kill -0 "$pid" 2>/dev/null; then
    echo "$script: $name ended during the warm-up:" >&2
    cat "$work/$name.log" >&2
    exit 1
  fi
  local x0 t0 x1 t1
  thread_ticks "$pid" $which >"$work/threads0"; x0=$(cpu_ticks "$xpid"); t0=$(date +%s.%N)
  sleep "$seconds"
  thread_ticks "$pid" $which >"$work/threads1"; x1=$(cpu_ticks "$xpid"); t1=$(date +%s.%N)
  if [ -n "${shots:-}" ]; then
    DISPLAY=$display xwd -root -silent | convert xwd:- "$shots/$name.png"
  fi
  [ -z "$finished" ] || wait_for_line "$work/$name.log" "$finished" "$pid" || true
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  # Threads that began during the stretch count from zero; those that ended
  # in it are lost (none do while a show runs).
  awk -v x="$((x1 - x0))" -v t0="$t0" -v t1="$t1" -v hz="$ticks" -v threads="$threads" '
    FNR == NR { before[$1] = $2; next }
    {
      d = $2 - before[$1]; total += d
      name = $3; for (i = 4; i <= NF; i++) name = name " " $i
      per[name] += d
    }
    END {
      w = t1 - t0
      if (threads != "") {
        for (n in per) if (per[n] > 0) printf "%5.1f%% %s\n", 100 * per[n] / hz / w, n | "sort -rn >" threads
      }
      printf "%.1f%% %.1f%%\n", 100 * total / hz / w, 100 * x / hz / w
    }' "$work/threads0" "$work/threads1"
}
