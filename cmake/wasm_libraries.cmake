# SPDX-License-Identifier: MIT
# The C libraries the kit uses, for the browser build, compiled from Debian's
# source packages (scripts/debian-source.sh; emscripten's ports would download
# from elsewhere). Each is a static library under the name the native build
# finds it by (ZLIB::ZLIB, PkgConfig::PNG, PkgConfig::PIXMAN), so the kit's
# own CMake lines link it the same way; libimagequant is the kit's
# `imagequant`, as natively, with its qsort bound to the kit's stable one.
# The sources are fetched once into LOADER_DEBIAN_SOURCES (the build folder's
# debian-sources/ unless set), the libraries compiled with the build.
enable_language(C)  # the libraries are C
set(LOADER_DEBIAN_SOURCES ${CMAKE_BINARY_DIR}/debian-sources CACHE PATH
    "Where Debian's source packages for the browser build are unpacked (kept between builds)")

# Sets `var` to the unpacked source of Debian's source package `package`.
function(loader_debian_source package var)
  execute_process(COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/debian-source.sh ${package} ${LOADER_DEBIAN_SOURCES}
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "The browser build needs Debian's source package ${package} (see the message above)")
  endif()
  set(${var} ${LOADER_DEBIAN_SOURCES}/${package} PARENT_SCOPE)
endfunction()

# The libraries are others' code: their own warnings are theirs.
function(loader_foreign_library name)
  add_library(${name} STATIC ${ARGN})
  target_compile_options(${name} PRIVATE -O3 -w)
  set_target_properties(${name} PROPERTIES LOADER_FOREIGN TRUE)
endfunction()

# zlib: what libpng needs (inflate, deflate, checksums), not the gz file API.
loader_debian_source(zlib zlib_dir)
set(zlib_files adler32 compress crc32 deflate infback inffast inflate inftrees trees uncompr zutil)
list(TRANSFORM zlib_files PREPEND ${zlib_dir}/)
list(TRANSFORM zlib_files APPEND .c)
loader_foreign_library(debian_zlib ${zlib_files})
target_include_directories(debian_zlib SYSTEM PUBLIC ${zlib_dir})
add_library(ZLIB::ZLIB ALIAS debian_zlib)

# libpng, with the configuration its source ships (scripts/pnglibconf.h.prebuilt).
loader_debian_source(libpng1.6 png_dir)
set(png_files png pngerror pngget pngmem pngpread pngread pngrio pngrtran pngrutil pngset pngtrans pngwio pngwrite
              pngwtran pngwutil)
list(TRANSFORM png_files PREPEND ${png_dir}/)
list(TRANSFORM png_files APPEND .c)
configure_file(${png_dir}/scripts/pnglibconf.h.prebuilt ${CMAKE_BINARY_DIR}/debian-libpng/pnglibconf.h COPYONLY)
loader_foreign_library(debian_png ${png_files})
target_include_directories(debian_png SYSTEM PUBLIC ${png_dir} ${CMAKE_BINARY_DIR}/debian-libpng)
target_link_libraries(debian_png PUBLIC debian_zlib)
add_library(PkgConfig::PNG ALIAS debian_png)

# pixman: its portable C (the list of pixman/Makefile.sources; no SIMD code
# exists for WebAssembly) with the settings its configure finds for a 32-bit
# target with thread-local storage.
loader_debian_source(pixman pixman_dir)
file(READ ${pixman_dir}/pixman/Makefile.sources pixman_lists)
string(REGEX MATCH "libpixman_sources =[^$]*" pixman_list "${pixman_lists}")  # up to $(NULL)
string(REGEX MATCHALL "pixman[a-z0-9-]*\\.c" pixman_files "${pixman_list}")
list(TRANSFORM pixman_files PREPEND ${pixman_dir}/pixman/)
loader_foreign_library(debian_pixman ${pixman_files})
target_compile_definitions(debian_pixman PRIVATE PACKAGE="pixman" TLS=__thread HAVE_BUILTIN_CLZ=1 SIZEOF_LONG=4)
target_include_directories(debian_pixman SYSTEM PUBLIC ${pixman_dir}/pixman)
add_library(PkgConfig::PIXMAN ALIAS debian_pixman)

# libimagequant, with the flags of its own configure and, as Debian builds it
# for amd64, its SSE code: emscripten maps those intrinsics onto WebAssembly's
# 128-bit SIMD, the same single-precision operations. Its plain C computes
# colour differences of translucent pixels in double precision instead, and
# the browser's picture would then differ from the native one in a few pixels.
# Its check that the CPU has SSE asks CPUID except on amd64 (__amd64), where
# SSE is always there, as it is here. (No OpenMP: the kit binds it to one
# thread natively too.)
loader_debian_source(libimagequant imagequant_dir)
set(imagequant_files blur kmeans libimagequant mediancut mempool nearest pam)
list(TRANSFORM imagequant_files PREPEND ${imagequant_dir}/)
list(TRANSFORM imagequant_files APPEND .c)
loader_foreign_library(debian_imagequant ${imagequant_files})
target_compile_options(debian_imagequant PRIVATE -fno-math-errno -funroll-loops -msse -msimd128)
target_compile_definitions(debian_imagequant PRIVATE NDEBUG USE_SSE=1 __amd64=1)
target_include_directories(debian_imagequant SYSTEM PUBLIC ${imagequant_dir})
set(LOADER_IMAGEQUANT_LIBRARY debian_imagequant)

# libadplug's Nuked OPL3 core, the virtual PC's FM synthesis (machine/opl2),
# as Debian builds the library: its emulator and the class around it, and
# none of the rest of the package. The machine includes <adplug/nemuopl.h>,
# as from Debian's libadplug-dev.
loader_debian_source(adplug adplug_dir)
set(adplug_headers ${CMAKE_BINARY_DIR}/debian-adplug)
foreach(header nemuopl.h opl.h)
  configure_file(${adplug_dir}/src/${header} ${adplug_headers}/adplug/${header} COPYONLY)
endforeach()
loader_foreign_library(debian_adplug ${adplug_dir}/src/nemuopl.cpp ${adplug_dir}/src/nukedopl.c)
target_include_directories(debian_adplug SYSTEM PUBLIC ${adplug_headers} PRIVATE ${adplug_dir}/src)
add_library(PkgConfig::ADPLUG ALIAS debian_adplug)

# The native build whose tools the browser build runs (scripts/wasm-build.sh
# builds them first): vga_font_source writes the virtual PC's font table.
set(LOADER_NATIVE_BUILD_DIR ${CMAKE_SOURCE_DIR}/build CACHE PATH "The native build folder with vga_font_source")
