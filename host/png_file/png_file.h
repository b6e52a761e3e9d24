// SPDX-License-Identifier: MIT
// PNG encoding for every picture the project writes, through libpng: frames,
// screenshots and previews as 8-bit RGB; pictures with their DAC palettes as
// 8-bit indexed. Encoded in memory, so the bytes can go through any writer.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

namespace png_file {

// `pixels`: width x height values 0x00RRGGBB, row by row from the top.
// Compressed for speed (frame dumps encode a picture a retrace). Writing
// into memory, libpng fails only for want of it: that throws std::bad_alloc.
std::vector<uint8_t> encodeRgb(int width, int height, const uint32_t* pixels);

// One byte per pixel, indexing `dacPalette`: `entries` colours of three 6-bit
// DAC levels, each widened to 8 bits as (v << 2) | (v >> 4), the level the
// screen shows, so that v >> 2 gives the DAC level back exactly.
std::vector<uint8_t> encodeIndexedDac(int width, int height, const uint8_t* pixels, const uint8_t* dacPalette,
                                      int entries);

// The same, written to `stream`; false when the stream takes fewer bytes.
bool writeRgb(std::FILE* stream, int width, int height, const uint32_t* pixels);
bool writeIndexedDac(std::FILE* stream, int width, int height, const uint8_t* pixels, const uint8_t* dacPalette,
                     int entries);

// The 8-bit level a 6-bit DAC level shows on screen.
constexpr uint8_t dacLevelOnScreen(uint8_t level) { return static_cast<uint8_t>((level << 2) | (level >> 4)); }

}  // namespace png_file
