// SPDX-License-Identifier: MIT
// The colours the video BIOS loads into the DAC at a mode set.
#pragma once

#include "machine/vga/dac.h"

namespace machine {

// Text modes: the 64 EGA colours in entries 0-63 (bit 0/3 blue, 1/4 green,
// 2/5 red, at 2/3 and 1/3 intensity); entries 64-255 black.
void loadTextPalette(Dac& dac);
// 256-colour modes: the 16 CGA colours, 16 greys, nine 24-hue rings
// (three intensities by three saturations) and 8 black entries.
void loadDefault256Palette(Dac& dac);

}  // namespace machine
