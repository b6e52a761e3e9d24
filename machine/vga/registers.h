// SPDX-License-Identifier: MIT
// The standard VGA register file: sequencer, graphics controller, CRT
// controller, attribute controller and Misc Output. The chipset personality
// answers the indices beyond these; an index that neither decodes reads 00h
// and drops writes.
#pragma once

#include <cstdint>

namespace machine {

// Standard register counts.
constexpr uint8_t sequencerCount = 0x05;
constexpr uint8_t graphicsCount = 0x09;
constexpr uint8_t crtcCount = 0x19;
constexpr uint8_t attributeCount = 0x15;

// Indices the machine reads for its own work.
namespace seq {
constexpr uint8_t clockingMode = 0x01;  // bit 0: 8-dot characters; bit 5: screen off
constexpr uint8_t memoryMode = 0x04;
constexpr uint8_t clockingEightDots = 0x01;
constexpr uint8_t clockingScreenOff = 0x20;
}  // namespace seq

namespace gc {
// GC 06h Miscellaneous: bit 0 graphics, bits 3-2 memory map
//   00 A0000-BFFFF (128 KB)   01 A0000-AFFFF (64 KB)
//   10 B0000-B7FFF (32 KB)    11 B8000-BFFFF (32 KB)
constexpr uint8_t miscellaneous = 0x06;
constexpr uint8_t graphicsModeBit = 0x01;
constexpr uint8_t memoryMapShift = 2;
constexpr uint8_t memoryMapMask = 0x03;
constexpr uint8_t mapA0000x128K = 0, mapA0000x64K = 1, mapB0000x32K = 2, mapB8000x32K = 3;
}  // namespace gc

namespace crtc {
constexpr uint8_t horizontalTotal = 0x00;
constexpr uint8_t horizontalDisplayEnd = 0x01;
constexpr uint8_t verticalTotal = 0x06;
constexpr uint8_t overflow = 0x07;
constexpr uint8_t maximumScanLine = 0x09;
constexpr uint8_t cursorStart = 0x0A;  // bits 4-0 first scan line; bit 5 cursor off
constexpr uint8_t cursorEnd = 0x0B;
constexpr uint8_t startAddressHigh = 0x0C;
constexpr uint8_t startAddressLow = 0x0D;
constexpr uint8_t cursorLocationHigh = 0x0E;
constexpr uint8_t cursorLocationLow = 0x0F;
constexpr uint8_t verticalRetraceStart = 0x10;
constexpr uint8_t verticalRetraceEnd = 0x11;  // bits 3-0: retrace ends when the line counter's low bits match
constexpr uint8_t verticalDisplayEnd = 0x12;
constexpr uint8_t cursorDisabled = 0x20;
}  // namespace crtc

namespace attr {
constexpr uint8_t modeControl = 0x10;   // bit 2 line graphics, bit 3 blink, bit 7 P5/P4 select
constexpr uint8_t colourSelect = 0x14;  // bits 3-2: colour bits 7-6; bits 1-0: bits 5-4 (with bit 7 above)
constexpr uint8_t indexMask = 0x1F;
constexpr uint8_t paletteAddressSource = 0x20;  // 3C0h index bit 5: 0 = the screen is blanked
constexpr uint8_t lineGraphics = 0x04;
constexpr uint8_t blinkEnable = 0x08;
constexpr uint8_t p54Select = 0x80;
}  // namespace attr

namespace misc {
constexpr uint8_t colourAddresses = 0x01;
constexpr uint8_t clockSelectShift = 2;  // bits 3-2: 0 = 25.175 MHz, 1 = 28.322 MHz
constexpr uint8_t clockSelectMask = 0x03;
}  // namespace misc

struct VgaRegisters {
    uint8_t miscOutput = 0;
    uint8_t featureControl = 0;
    uint8_t sequencerIndex = 0;
    uint8_t sequencer[sequencerCount] = {};
    uint8_t graphicsIndex = 0;
    uint8_t graphics[graphicsCount] = {};
    uint8_t crtcIndex = 0;
    uint8_t crtc[crtcCount] = {};
    uint8_t attributeIndex = 0;          // with the palette address source bit
    bool attributeFlipFlopData = false;  // false: the next 3C0h write is an index
    uint8_t attribute[attributeCount] = {};

    uint8_t memoryMap() const { return (graphics[gc::miscellaneous] >> gc::memoryMapShift) & gc::memoryMapMask; }
    bool graphicsMode() const { return (graphics[gc::miscellaneous] & gc::graphicsModeBit) != 0; }
    uint16_t startAddress() const {
        return static_cast<uint16_t>(crtc[crtc::startAddressHigh] << 8 | crtc[crtc::startAddressLow]);
    }
};

}  // namespace machine
