// SPDX-License-Identifier: MIT
// The VGA and SuperVGA extension registers that detection and the bank
// routines program (colour addresses only; the monochrome ones are never used).
#pragma once

#include <cstdint>

namespace display {
// Graphics controller: index at 0x3CE, data at 0x3CF. A 16-bit write to the
// index port puts the index in the low byte and the value in the high byte.
constexpr uint16_t gcIndexPort = 0x3CE;
constexpr uint16_t gcDataPort = 0x3CF;
// Sequencer: index 0x3C4, data 0x3C5.
constexpr uint16_t seqIndexPort = 0x3C4;
constexpr uint16_t seqDataPort = 0x3C5;
// CRT controller, colour addresses: index 0x3D4, data 0x3D5.
constexpr uint16_t crtcIndexPort = 0x3D4;
constexpr uint16_t crtcDataPort = 0x3D5;

// --- Paradise / Western Digital ---------------------------------------------
// GC 0x09 PR0A, bank (window A offset) in 4 KB steps.
constexpr uint8_t paradiseBankIndex = 0x09;
// GC 0x0B PR1, memory size in bits 7-6: 00/01 256 KB, 10 512 KB, 11 1 MB.
constexpr uint8_t paradiseMemorySizeIndex = 0x0B;
constexpr uint8_t paradiseMemorySizeMask = 0xC0;
constexpr uint8_t paradiseMemorySize256k = 0x40;  // this and below: too little memory
// GC 0x0F PR5, lock register: 0x05 unlocks PR0-PR4.
constexpr uint8_t paradiseLockIndex = 0x0F;
constexpr uint8_t paradiseUnlock = 0x05;
// The Paradise bank register counts 4 KB steps: 16 steps to a 64 KB bank.
constexpr uint8_t paradiseStepsPerBankShift = 4;

// --- Trident ------------------------------------------------------------------
// SEQ 0x0B: chip version on read (2 to 0x0F on the chips we know).
constexpr uint8_t tridentVersionIndex = 0x0B;
constexpr uint8_t tridentVersionLowest = 0x02;
constexpr uint8_t tridentVersionHighest = 0x0F;
// SEQ 0x0E: page register, "new mode"; bit 1 is written inverted.
constexpr uint8_t tridentPageIndex = 0x0E;
constexpr uint8_t tridentPageBitInverted = 0x02;
// GC 0x06 miscellaneous: bit 2 on maps the 64 KB window at A000.
constexpr uint8_t gcMiscIndex = 0x06;
constexpr uint8_t gcMiscWindowA000 = 0x04;

// --- Tseng Labs ---------------------------------------------------------------
// Port 0x3CD, segment select. ET3000: bits 2-0 write segment, 5-3 read
// segment, 7-6 segment size (01 = 64 KB). ET4000: bits 3-0 write, 7-4 read.
constexpr uint16_t tsengSegmentPort = 0x3CD;
constexpr uint8_t et3000Segment64k = 0x40;
constexpr uint8_t et3000SegmentMask = 0x07;
constexpr uint8_t et3000ReadSegmentShift = 3;
constexpr uint8_t et4000SegmentMask = 0x0F;
constexpr uint8_t et4000ReadSegmentShift = 4;
// The ET4000 "KEY": 0x03 to the Hercules compatibility port 0x3BF, then 0xA0
// to the colour mode control port 0x3D8, enables the extensions.
constexpr uint16_t herculesCompatPort = 0x3BF;
constexpr uint16_t colourModeControlPort = 0x3D8;
constexpr uint8_t tsengKeyFirst = 0x03;
constexpr uint8_t tsengKeySecond = 0xA0;
// CRTC 0x33 on the ET4000: extended start address; bits 3-0 read back.
constexpr uint8_t et4000ExtendedStartIndex = 0x33;
constexpr uint8_t et4000ExtendedStartMask = 0x0F;

// A word for a 16-bit write to an index port: index low, value high.
constexpr uint16_t indexedValue(uint8_t index, uint8_t value) { return static_cast<uint16_t>((value << 8) | index); }

}  // namespace display
