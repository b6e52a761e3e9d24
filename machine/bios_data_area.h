// SPDX-License-Identifier: MIT
// Fields of the BIOS data area at segment 0x0040 (linear 0x400), as the PC
// BIOS keeps them.
#pragma once

#include <cstdint>

namespace machine::bda {

constexpr uint32_t base = 0x400;
constexpr uint32_t equipment = base + 0x10;            // word
constexpr uint32_t shiftFlags1 = base + 0x17;          // Shift, Ctrl, Alt, locks, Insert
constexpr uint32_t shiftFlags2 = base + 0x18;          // left Ctrl/Alt, SysRq, Pause, key-down bits
constexpr uint32_t keyboardHead = base + 0x1A;         // word: offset from 0x0040
constexpr uint32_t keyboardTail = base + 0x1C;         // word: offset from 0x0040
constexpr uint32_t keyboardBuffer = base + 0x1E;       // 16 words
constexpr uint32_t videoMode = base + 0x49;            // byte
constexpr uint32_t screenColumns = base + 0x4A;        // word
constexpr uint32_t videoPageSize = base + 0x4C;        // word
constexpr uint32_t videoPageStart = base + 0x4E;       // word
constexpr uint32_t cursorPositions = base + 0x50;      // 8 words
constexpr uint32_t cursorShape = base + 0x60;          // word
constexpr uint32_t activePage = base + 0x62;           // byte
constexpr uint32_t crtcBase = base + 0x63;             // word: 0x3D4 colour
constexpr uint32_t timerTicks = base + 0x6C;           // dword
constexpr uint32_t timerMidnight = base + 0x70;        // byte
constexpr uint32_t breakFlag = base + 0x71;            // bit 7: Ctrl+Break seen
constexpr uint32_t resetFlag = base + 0x72;            // word: 0x1234 = warm boot
constexpr uint32_t keyboardBufferStart = base + 0x80;  // word
constexpr uint32_t keyboardBufferEnd = base + 0x82;    // word
constexpr uint32_t screenRowsMinus1 = base + 0x84;     // byte
constexpr uint32_t charHeight = base + 0x85;           // word
constexpr uint32_t keyboardFlags3 = base + 0x96;       // E0/E1 prefix seen, right Ctrl/Alt, 101-key
constexpr uint32_t keyboardLeds = base + 0x97;

constexpr uint32_t ticksPerDay = 0x1800B0;

}  // namespace machine::bda
