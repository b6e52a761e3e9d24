// PNG files of frames: 8-bit RGB, no alpha. The file appears under its name
// only when it is complete (written beside it, then renamed).
#pragma once

#include <cstdint>
#include <string>

namespace frontend {

// `pixels` holds width x height values 0x00RRGGBB, row by row from the top.
// Returns false with `error` set when the file cannot be written.
bool writePng(const std::string& path, int width, int height, const uint32_t* pixels, std::string& error);

}  // namespace frontend
