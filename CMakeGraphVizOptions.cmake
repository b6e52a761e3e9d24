# SPDX-License-Identifier: MIT
# What `cmake --graphviz` draws: the project's own targets and how they link.
# Debian's libraries, GoogleTest, the compile options and the checks (the test
# suites, fuzzers, benchmarks) are left out; scripts/target_graph.sh groups the
# rest by world and checks the rules between the worlds.
set(GRAPHVIZ_GRAPH_NAME "loader")
set(GRAPHVIZ_EXTERNAL_LIBS FALSE)
set(GRAPHVIZ_UNKNOWN_LIBS FALSE)
set(GRAPHVIZ_INTERFACE_LIBS FALSE)
set(GRAPHVIZ_CUSTOM_TARGETS TRUE)
set(GRAPHVIZ_GENERATE_PER_TARGET FALSE)
set(GRAPHVIZ_GENERATE_DEPENDERS FALSE)
set(GRAPHVIZ_IGNORE_TARGETS "^test_(program|machine|on_machine|host|targets)_" "_fuzz$" "^fuzzers$" "^loader_bench$")
