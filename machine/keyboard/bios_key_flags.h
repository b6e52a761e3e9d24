// SPDX-License-Identifier: MIT
// The keyboard BIOS's fields in the BIOS data area and their bits.
#pragma once

#include <cstdint>

#include "machine/bios_data_area.h"

namespace machine::keyflags {

// 0040:0017
constexpr uint8_t rightShift = 0x01;
constexpr uint8_t leftShift = 0x02;
constexpr uint8_t ctrl = 0x04;
constexpr uint8_t alt = 0x08;
constexpr uint8_t scrollLock = 0x10;
constexpr uint8_t numLock = 0x20;
constexpr uint8_t capsLock = 0x40;
constexpr uint8_t insert = 0x80;

// 0040:0018
constexpr uint8_t leftCtrlDown = 0x01;
constexpr uint8_t leftAltDown = 0x02;
constexpr uint8_t sysRqDown = 0x04;
constexpr uint8_t pauseActive = 0x08;
constexpr uint8_t scrollDown = 0x10;
constexpr uint8_t numDown = 0x20;
constexpr uint8_t capsDown = 0x40;
constexpr uint8_t insertDown = 0x80;

// 0040:0096
constexpr uint8_t lastWasE1 = 0x01;
constexpr uint8_t lastWasE0 = 0x02;
constexpr uint8_t rightCtrlDown = 0x04;
constexpr uint8_t rightAltDown = 0x08;
constexpr uint8_t enhancedKeyboard = 0x10;

// 0040:0097
constexpr uint8_t ledScrollLock = 0x01;
constexpr uint8_t ledNumLock = 0x02;
constexpr uint8_t ledCapsLock = 0x04;
constexpr uint8_t ackReceived = 0x10;
constexpr uint8_t resendReceived = 0x20;

// 0040:0019: the code being typed as Alt + keypad digits.
constexpr uint32_t altKeypadCode = bda::base + 0x19;
// 0040:0071 bit 7
constexpr uint8_t breakSeen = 0x80;
// 0040:0072: what Ctrl+Alt+Del leaves for POST (skip the memory test).
constexpr uint16_t warmBoot = 0x1234;

// Power-on ring bounds, offsets from segment 0x0040.
constexpr uint16_t bufferStart = 0x001E;
constexpr uint16_t bufferEnd = 0x003E;

}  // namespace machine::keyflags
