// SPDX-License-Identifier: MIT
// The one way the program draws in graphics mode.
#pragma once

#include <cstdint>

namespace display {
// Sets pixel (x, y) to the low byte of colour. Pixels outside the screen are
// dropped; the bank is changed only when the pixel lies in another one.
void putPixel(int16_t x, int16_t y, uint16_t colour);

}  // namespace display
