// SPDX-License-Identifier: MIT
// PNG files of frames: 8-bit RGB, no alpha, encoded in memory so that the
// bytes can go through the output writer (and be written again for a frame
// that did not change).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace frontend {

// `pixels` holds width x height values 0x00RRGGBB, row by row from the top.
std::vector<uint8_t> encodePng(int width, int height, const uint32_t* pixels);

// Encodes and writes one PNG file, which appears under its name only when it
// is complete. Returns false with `error` set when it cannot be written.
bool writePng(const std::string& path, int width, int height, const uint32_t* pixels, std::string& error);

}  // namespace frontend
