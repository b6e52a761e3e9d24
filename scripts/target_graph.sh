#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Draws the build's targets grouped by world, as the tree holds them, and
# checks the rules between the worlds:  scripts/target_graph.sh [BUILD_DIR]
# (default build/, configured by scripts/build.sh). `cmake --graphviz` draws
# the targets (CMakeGraphVizOptions.cmake leaves out Debian's libraries and the
# checks); each target goes into the cluster of the folder whose CMakeLists.txt
# made it (BUILD_DIR/graph/target_folders.txt, written at configure time).
# Writes BUILD_DIR/graph/worlds.dot and worlds.png, and exits 1 naming each
# link that breaks a rule:
#   program/ links only platform/; platform/ links nothing of the others;
#   machine/ links no program code; machine/binding/ is the only target that
#   links both the program and the machine.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-${LOADER_BUILD_DIR:-build}}
if [ ! -f "$build/CMakeCache.txt" ]; then
  echo "target_graph.sh: $build is no configured build folder; run scripts/build.sh first" >&2
  exit 1
fi
bash scripts/deps.sh graphviz
out=$build/graph
mkdir -p "$out"
cmake --graphviz="$out/loader.dot" "$build" >/dev/null

awk '
  function world(folder) {
    if (folder ~ /^machine\/binding/) return "binding"
    sub(/\/.*/, "", folder)
    return folder
  }
  FNR == NR { folder[$1] = $2; next }
  /^ *"node[0-9]+" \[ label = / {
    id = $1
    name = $0; sub(/.*label = "/, "", name); sub(/".*/, "", name)
    shape = $0; sub(/.*shape = /, "", shape); sub(/ .*/, "", shape)
    label[id] = name; kind[id] = shape; home[id] = world(folder[name])
    nodes[++count] = id
    next
  }
  /^ *"node[0-9]+" -> "node[0-9]+"/ { edges[++edgeCount] = $0; next }
  END {
    caption["platform"] = "platform/: the door"
    caption["program"] = "program/: the DOS program"
    caption["machine"] = "machine/: the virtual PC"
    caption["binding"] = "machine/binding/: where program and machine meet"
    caption["host"] = "host/: front end, kit, tools, writers"
    caption["targets"] = "targets/: LOADER.EXE and its DOSBox check"
    caption["tests"] = "tests/: the checks'\'' support"
    print "digraph \"loader\" {"
    print "  rankdir = LR; node [ fontsize = 12 ];"
    print "  label = \"solid: links publicly, dotted: privately; grey dashed: runs the tool or waits for the target\";"
    split("platform program machine host targets tests", order, " ")
    for (w = 1; w <= 6; ++w) {
      printf "  subgraph \"cluster_%s\" {\n    label = \"%s\";\n", order[w], caption[order[w]]
      for (i = 1; i <= count; ++i) if (home[nodes[i]] == order[w]) printf "    %s [ label = \"%s\", shape = %s ];\n", nodes[i], label[nodes[i]], kind[nodes[i]]
      if (order[w] == "machine") {
        printf "    subgraph \"cluster_binding\" {\n      label = \"%s\";\n", caption["binding"]
        for (i = 1; i <= count; ++i) if (home[nodes[i]] == "binding") printf "      %s [ label = \"%s\", shape = %s ];\n", nodes[i], label[nodes[i]], kind[nodes[i]]
        print "    }"
      }
      print "  }"
    }
    bad = 0
    for (e = 1; e <= edgeCount; ++e) {
      line = edges[e]
      split(line, part, "\"")
      from = "\"" part[2] "\""; to = "\"" part[4] "\""
      # An executable or a custom target at the end of an edge is a build
      # step (a tool the target runs, a target it waits for), not a link.
      links = kind[to] != "egg" && kind[to] != "box"
      if (links) {
        print "  " from " -> " to substr(line, index(line, to) + length(to))
      } else {
        printf "  %s -> %s [ style = dashed, color = grey ];\n", from, to
        continue
      }
      a = home[from]; b = home[to]
      if (a == "program" && b != "program" && b != "platform") rule[++bad] = "program code links " label[to] " (" b ")"
      if (a == "platform" && b != "platform") rule[++bad] = "the platform links " label[to] " (" b ")"
      if (a == "machine" && b != "machine" && b != "platform") rule[++bad] = "the machine links " label[to] " (" b ")"
      if (b == "program") linksProgram[from] = 1
      if (b == "machine") linksMachine[from] = 1
    }
    for (i = 1; i <= count; ++i) {
      id = nodes[i]
      if (linksProgram[id] && linksMachine[id] && home[id] != "binding")
        rule[++bad] = label[id] " (" home[id] ") links both the program and the machine"
    }
    print "}"
    for (i = 1; i <= bad; ++i) print "target_graph.sh: " rule[i] > "/dev/stderr"
    exit bad > 0
  }
' "$out/target_folders.txt" "$out/loader.dot" >"$out/worlds.dot" || status=$?
dot -Tpng "$out/worlds.dot" -o "$out/worlds.png"
if [ "${status:-0}" -ne 0 ]; then
  echo "target_graph.sh: the links above break the rules between the worlds (drawn in $out/worlds.png)" >&2
  exit 1
fi
echo "target_graph.sh: $out/worlds.png ($out/worlds.dot); program links only platform, machine no program code, only machine_binding both"
