// SPDX-License-Identifier: MIT
#include "program/effects/palette_effects.h"

#include "platform/platform.h"

namespace effects {
namespace {

constexpr uint16_t dacReadIndexPort = 0x3C7;
constexpr uint16_t dacWriteIndexPort = 0x3C8;
// Three bytes (red, green, blue) per entry; the DAC moves to the next entry
// by itself after the third.
constexpr uint16_t dacDataPort = 0x3C9;
constexpr uint16_t inputStatusPort = 0x3DA;
constexpr uint8_t verticalRetraceBit = 0x08;

constexpr uint16_t biosSetDacBlock = 0x1012;  // BX = first entry, CX = count, ES:DX = table
constexpr uint16_t bytesPerEntry = 3;

// The DAC moves in two halves of 128 entries, each after a retrace of its own.
constexpr uint16_t dacHalfBytes = 384;
constexpr uint8_t dacUpperHalfEntry = 0x80;
constexpr uint16_t fadeSteps = 64;

// The DAC as read back, then as dimmed.
uint8_t fadeBuffer[assets::paletteBytes];

void writeDacHalves() {
    waitRetrace();
    platform::portOut(dacWriteIndexPort, 0);
    platform::portOutString(dacDataPort, fadeBuffer, dacHalfBytes);
    waitRetrace();
    platform::portOut(dacWriteIndexPort, dacUpperHalfEntry);
    platform::portOutString(dacDataPort, fadeBuffer + dacHalfBytes, dacHalfBytes);
}

}  // namespace

void loadPalette(const assets::Palette& palette, uint16_t count) {
    const platform::FarPtr table = platform::farAddressOf(&palette, sizeof palette);
    platform::Registers regs;
    regs.ax = biosSetDacBlock;
    regs.bx = 0;
    regs.cx = count;
    regs.es = table.segment;
    regs.dx = table.offset;
    platform::videoBios(regs);
}

void waitRetrace() {
    while ((platform::portIn(inputStatusPort) & verticalRetraceBit) == 0) {}
    while ((platform::portIn(inputStatusPort) & verticalRetraceBit) != 0) {}
}

void cyclePalette(uint16_t first, uint16_t count, assets::Palette& palette, uint8_t swap[3]) {
    uint8_t* const run = palette.rgb + bytesPerEntry * first;
    const uint16_t runBytes = static_cast<uint16_t>(bytesPerEntry * count);
    for (uint16_t i = 0; i < bytesPerEntry; ++i) swap[i] = run[i];
    // Ascending byte copy over overlapping ranges: each byte is read before
    // it is overwritten.
    for (uint16_t i = 0; i < runBytes - bytesPerEntry; ++i) run[i] = run[i + bytesPerEntry];
    for (uint16_t i = 0; i < bytesPerEntry; ++i) run[runBytes - bytesPerEntry + i] = swap[i];

    platform::portOut(dacWriteIndexPort, static_cast<uint8_t>(first));
    // The index is set before the wait, the colours are written just after:
    // three string writes of count bytes, one behind the other, 3 x count
    // bytes of the run in order.
    waitRetrace();
    for (uint16_t part = 0; part < bytesPerEntry; ++part) {
        platform::portOutString(dacDataPort, run + part * count, count);
    }
}

void fadeOutPalette() {
    // Starts from what the DAC shows, not from the palette in memory.
    waitRetrace();
    platform::portOut(dacReadIndexPort, 0);
    platform::portInString(dacDataPort, fadeBuffer, dacHalfBytes);
    waitRetrace();
    platform::portOut(dacReadIndexPort, dacUpperHalfEntry);
    platform::portInString(dacDataPort, fadeBuffer + dacHalfBytes, dacHalfBytes);

    // Subtractive: after step s a component v reads max(v - s, 0). 63 steps
    // reach black from any 6-bit value; the 64th writes black over black.
    for (uint16_t step = 0; step < fadeSteps; ++step) {
        for (uint8_t& component : fadeBuffer) {
            if (component != 0) --component;
        }
        writeDacHalves();
    }
}

void resetFadeBuffer() {
    for (uint8_t& b : fadeBuffer) b = 0;
}

}  // namespace effects
