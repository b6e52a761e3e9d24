// SPDX-License-Identifier: MIT
#include "machine/vga/bios_palettes.h"

namespace machine {
namespace {

uint8_t egaLevel(int index, int highBit, int lowBit) {
    return static_cast<uint8_t>(((index >> highBit) & 1) * 0x2A + ((index >> lowBit) & 1) * 0x15);
}

constexpr uint8_t greys[16] = {0x00, 0x05, 0x08, 0x0B, 0x0E, 0x11, 0x14, 0x18,
                               0x1C, 0x20, 0x24, 0x28, 0x2D, 0x32, 0x38, 0x3F};
// Each ring runs from its low level to its high level: intensity (high) by
// saturation (how far the low level is raised toward it).
constexpr uint8_t ringLevels[9][2] = {
    {0x00, 0x3F}, {0x1F, 0x3F}, {0x2D, 0x3F},  // high intensity
    {0x00, 0x1C}, {0x0E, 0x1C}, {0x14, 0x1C},  // medium
    {0x00, 0x10}, {0x08, 0x10}, {0x0B, 0x10},  // low
};

}  // namespace

void loadTextPalette(Dac& dac) {
    for (int i = 0; i < 256; ++i) {
        Rgb c{};
        if (i < 64) c = Rgb{egaLevel(i, 2, 5), egaLevel(i, 1, 4), egaLevel(i, 0, 3)};
        dac.setEntry(static_cast<uint8_t>(i), c);
    }
}

void loadDefault256Palette(Dac& dac) {
    // The CGA colours: EGA entries 0-7 and 56-63, with brown for yellow-dim.
    constexpr uint8_t cgaEntries[16] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};
    for (int i = 0; i < 16; ++i) {
        int e = cgaEntries[i];
        dac.setEntry(static_cast<uint8_t>(i), Rgb{egaLevel(e, 2, 5), egaLevel(e, 1, 4), egaLevel(e, 0, 3)});
    }
    for (int i = 0; i < 16; ++i) dac.setEntry(static_cast<uint8_t>(16 + i), Rgb{greys[i], greys[i], greys[i]});
    int entry = 32;
    for (const auto& ring : ringLevels) {
        uint8_t lo = ring[0], hi = ring[1];
        uint8_t step[5];
        for (int k = 0; k < 5; ++k) step[k] = static_cast<uint8_t>(lo + ((hi - lo) * k + 2) / 4);
        // Blue -> magenta -> red -> yellow -> green -> cyan -> blue, four steps each.
        for (int k = 0; k < 4; ++k) dac.setEntry(static_cast<uint8_t>(entry++), Rgb{step[k], lo, hi});
        for (int k = 0; k < 4; ++k) dac.setEntry(static_cast<uint8_t>(entry++), Rgb{hi, lo, step[4 - k]});
        for (int k = 0; k < 4; ++k) dac.setEntry(static_cast<uint8_t>(entry++), Rgb{hi, step[k], lo});
        for (int k = 0; k < 4; ++k) dac.setEntry(static_cast<uint8_t>(entry++), Rgb{step[4 - k], hi, lo});
        for (int k = 0; k < 4; ++k) dac.setEntry(static_cast<uint8_t>(entry++), Rgb{lo, hi, step[k]});
        for (int k = 0; k < 4; ++k) dac.setEntry(static_cast<uint8_t>(entry++), Rgb{lo, step[4 - k], hi});
    }
    while (entry < 256) dac.setEntry(static_cast<uint8_t>(entry++), Rgb{});
}

}  // namespace machine
