// SPDX-License-Identifier: MIT
// A PNG file in memory decoded by libpng, either as its own palette indices
// (an indexed PNG) or as 8-bit RGBA.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/assetkit/picture_convert.h"

namespace assetkit {

struct DecodedPng {
    uint32_t width = 0, height = 0;
    bool indexed = false;
    std::vector<uint8_t> indices;     // indexed: one byte per pixel
    std::vector<uint8_t> paletteRgb;  // indexed: the PLTE entries, 8-bit
    std::vector<uint8_t> paletteAlpha;  // indexed: each entry's alpha (tRNS, else 255)
    std::vector<uint8_t> rgba;        // otherwise: R, G, B, A per pixel
    std::string description;          // "1024x768 RGB", for notes
};

// Decodes `file`; `keepIndices` asks for indices when the PNG has a palette.
// False with a message that names `name`.
bool decodePng(const std::string& name, const std::vector<uint8_t>& file, bool keepIndices, DecodedPng& out,
               std::string& error);
// Whether a PNG in memory is indexed, from its header.
bool pngIsIndexed(const std::vector<uint8_t>& file);
// An indexed PNG's pixels in their palette's colours, RGBA.
std::vector<uint8_t> paletteColours(const DecodedPng& png);

}  // namespace assetkit
