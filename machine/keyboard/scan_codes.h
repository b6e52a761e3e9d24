// SPDX-License-Identifier: MIT
// What the keyboard sends for a key, in scan code set 1 (the set the AT's
// 8042 translates everything into, and what software reads at port 0x60).
//
//   ordinary key        press: make            release: make | 0x80
//   101-key additions   press: E0 make         release: E0 make|0x80
//   Pause               press: E1 1D 45 E1 9D C5, nothing on release
//   Ctrl+Pause (Break)  press: E0 46 E0 C6,     nothing on release
//   Print Screen        press: E0 2A E0 37      release: E0 B7 E0 AA
//     with Shift/Ctrl   press: E0 37            release: E0 B7
//     with Alt (SysRq)  press: 54               release: D4
//
// The keyboard sends the fake shift E0 2A only for Print Screen; the fake
// shifts a real keyboard adds around the grey cursor keys when Num Lock or
// Shift is on are left out (the BIOS ignores them anyway).
#pragma once

#include <cstdint>

#include "machine/keyboard/key_codes.h"

namespace machine {

struct ScanBytes {
    uint8_t bytes[6] = {};
    uint8_t count = 0;
    void add(uint8_t b) { bytes[count++] = b; }
};

// Which modifier keys the keyboard itself sees held down (Pause and Print
// Screen send different codes with them).
struct HeldModifiers {
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
};

ScanBytes pressBytes(KeyCode key, HeldModifiers held);
ScanBytes releaseBytes(KeyCode key, HeldModifiers held);
// What a typematic repeat of a held key sends.
ScanBytes repeatBytes(KeyCode key, HeldModifiers held);
// Pause never repeats.
constexpr bool repeats(KeyCode key) { return key != keyPause; }

}  // namespace machine
