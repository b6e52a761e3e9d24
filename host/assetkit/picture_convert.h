// SPDX-License-Identifier: MIT
// A true-colour picture turned into the loader's 640x480 of at most 234
// colours: scaled by pixman, reduced and dithered by libimagequant.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace assetkit {

struct Letterbox {
    int left = 0, top = 0, width = 0, height = 0;  // where the picture lies in 640x480
};

// RGBA (8-bit, not premultiplied) of any size, laid over black and scaled to
// fit 640x480 keeping its aspect; the result is RGBA with alpha 255.
std::vector<uint8_t> scaleToScreen(const std::vector<uint8_t>& rgba, uint32_t width, uint32_t height,
                                   Letterbox& placed);

struct Quantised {
    std::vector<uint8_t> indices;     // 640x480, each below `colours`
    std::vector<uint8_t> paletteRgb;  // `colours` entries, 8-bit values the DAC can show exactly
    int colours = 0;
    double meanSquareError = 0;  // of the remapped picture, in 8-bit units squared
};

// Reduces a 640x480 RGBA picture to at most `maxColours` colours on the DAC's
// 6-bit grid, with full dithering; false with libimagequant's complaint.
bool quantise(const std::vector<uint8_t>& rgba, int maxColours, Quantised& out, std::string& error);

}  // namespace assetkit
