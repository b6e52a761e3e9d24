// SPDX-License-Identifier: MIT
// Everything the program does to the VGA DAC, and the vertical retrace that
// paces every timed effect.
#pragma once

#include <cstdint>

#include "program/assets/assets.h"

namespace effects {
// DAC entries 0 to count - 1 := the first count triples of palette, through
// the video BIOS.
void loadPalette(const assets::Palette& palette, uint16_t count);
// Returns just after a vertical retrace has ended (at once after the end of a
// retrace already under way). No time-out.
void waitRetrace();
// Rotates entries first to first + count - 1 down by one in memory (the first
// entry's colour goes to the last, through swap) and writes them to the DAC
// after a retrace. count >= 1, first + count <= 256.
void cyclePalette(uint16_t first, uint16_t count, assets::Palette& palette, uint8_t swap[3]);
// Reads the DAC back and takes every component down by one per step, 64
// steps, two retraces each: the screen is black when it returns.
void fadeOutPalette();

// Program start: fadeBuffer all zero.
void resetFadeBuffer();

}  // namespace effects
