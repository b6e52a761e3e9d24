// SPDX-License-Identifier: MIT
// make_loader_exe carries the LOADER.EXE the build made; in the web page it
// fills the site's own LOADER.EXE, which the page fetches and names with
// --template, so the WebAssembly carries none: an empty built-in template,
// which the tool refuses as no EXE should it ever be used.
#include <cstdint>

namespace assets::embedded {
uint8_t loader_exe_template_data[1] = {0};
uint32_t loader_exe_template_size = 0;
}  // namespace assets::embedded
