// SPDX-License-Identifier: MIT
// The VGA's 9x16 character generator: the IBM VGA font of the Debian package
// fonts-pc, rasterised once per process with FreeType.
#pragma once

#include <cstdint>

namespace machine {

constexpr int glyphWidth = 9;
constexpr int glyphHeight = 16;

struct VgaFont {
    // Bit 8 is the leftmost dot; bit 0 the ninth column, drawn from the
    // font's own ninth column (the renderer applies the line-graphics rule).
    uint16_t rows[256][glyphHeight];
};

// Throws std::runtime_error naming the font file and the package when the
// font cannot be loaded.
const VgaFont& vgaFont();

constexpr const char* vgaFontPath = "/usr/share/fonts/pc/Px_IBM_VGA9.ttf";

}  // namespace machine
