# SPDX-License-Identifier: MIT
# The browser build's toolchain: Debian's emscripten (3.1.6), offline.
#   cmake --preset wasm            (or scripts/wasm-build.sh, which installs it first)
# emscripten's own CMake platform file does the compiling; this file finds it
# and adds what Debian's package leaves to its user: emcc's JavaScript
# optimiser (run when a program is linked with -O1 or more) needs the acorn
# module, which Debian's node-acorn package installs outside node's default
# search path, so every link runs with NODE_PATH naming that folder.
# emscripten's ports (zlib, libpng, SDL) download their sources and cannot be
# used here; cmake/wasm_libraries.cmake builds the libraries from Debian's
# source packages instead.
find_program(LOADER_EM_CONFIG em-config)
if(NOT LOADER_EM_CONFIG)
  message(FATAL_ERROR "emscripten is not installed; install it with: sudo bash scripts/deps.sh wasm")
endif()
execute_process(COMMAND ${LOADER_EM_CONFIG} EMSCRIPTEN_ROOT OUTPUT_VARIABLE LOADER_EMSCRIPTEN_ROOT
                OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE em_config_status)
if(NOT em_config_status EQUAL 0 OR NOT EXISTS "${LOADER_EMSCRIPTEN_ROOT}/cmake/Modules/Platform/Emscripten.cmake")
  message(FATAL_ERROR "em-config does not name emscripten's folder (it said \"${LOADER_EMSCRIPTEN_ROOT}\"); reinstall it: sudo apt-get install --reinstall emscripten")
endif()
include(${LOADER_EMSCRIPTEN_ROOT}/cmake/Modules/Platform/Emscripten.cmake)

# The folder that holds acorn/: node-acorn's, else what NODE_PATH says.
if(NOT LOADER_ACORN_PATH)
  foreach(candidate /usr/share/nodejs /usr/lib/nodejs $ENV{NODE_PATH})
    if(EXISTS "${candidate}/acorn/package.json")
      set(LOADER_ACORN_PATH ${candidate} CACHE PATH "The folder holding node's acorn module, for emcc's optimiser")
      break()
    endif()
  endforeach()
endif()
if(NOT LOADER_ACORN_PATH)
  message(FATAL_ERROR "emcc's optimiser needs node's acorn module; install it with: sudo apt-get install node-acorn")
endif()
set(CMAKE_C_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=${LOADER_ACORN_PATH})
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=${LOADER_ACORN_PATH})
