// SPDX-License-Identifier: MIT
// A small 5x7 bitmap font for the picture's lettering, scaled up when drawn.
#pragma once

#include <cstdint>

namespace picture {

constexpr int glyphWidth = 5;
constexpr int glyphHeight = 7;

// True where the glyph for `c` has a dot at (column, row); unknown characters
// are blank.
bool glyphDot(char c, int column, int row);

}  // namespace picture
