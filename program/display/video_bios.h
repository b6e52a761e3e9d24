// SPDX-License-Identifier: MIT
// The video BIOS (INT 10h) functions the display code calls.
#pragma once

#include <cstdint>

namespace display {
// AH = 0x00: set mode AL. Bit 7 of AL clear: the BIOS clears display memory.
constexpr uint16_t biosSetMode = 0x0000;
constexpr uint8_t modeText80x25 = 0x03;
constexpr uint8_t modeTseng640x480x256 = 0x2E;
constexpr uint8_t modeTrident640x480x256 = 0x5D;
constexpr uint8_t modeParadise640x480x256 = 0x5F;

// VESA BIOS Extension.
constexpr uint16_t vesaControllerInfo = 0x4F00;  // ES:DI = 256-byte buffer
constexpr uint16_t vesaSupported = 0x004F;       // AX answered when a VESA BIOS is there
constexpr uint16_t vesaModeInfo = 0x4F01;        // CX = mode, ES:DI = 256-byte buffer
constexpr uint16_t vesaSetMode = 0x4F02;         // BX = mode; bit 15 clear: memory cleared
constexpr uint16_t vesaMode640x480x256 = 0x0101;
constexpr uint16_t vesaWindowControl = 0x4F05;  // BH = 0 set, BL = window, DX = position
constexpr uint16_t vesaSetWindowA = 0x0000;

constexpr uint16_t vesaInfoBufferBytes = 256;
constexpr uint16_t vesaModeInfoBufferBytes = 256;
// In the mode information block: the window granularity in KB, a word.
constexpr uint16_t vesaModeInfoGranularityAt = 0x04;
constexpr uint16_t vesaBankKb = 64;

}  // namespace display
