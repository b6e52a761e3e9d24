// SPDX-License-Identifier: MIT
// The display record: which SuperVGA hardware drives the screen, how its
// graphics window is moved, and the size of the graphics mode.
#pragma once

#include <cstdint>

namespace display {
// Makes the 64 KB window at segment 0xA000 show 64 KB bank `bank` of display
// memory. Its last action is to enable interrupts.
using BankRoutine = void (*)(uint16_t bank);

// 0xFFFF in currentBank: no bank selected since the last mode set.
constexpr uint16_t noBankSelected = 0xFFFF;

struct DisplayState {
    BankRoutine bankRoutine;  // chosen once by detectChipset, invoked only by selectBank
    uint16_t currentBank;     // the bank the window shows
    uint16_t svgaFound;       // 1 when any kind matched
    uint16_t isTseng;         // ET3000 or ET4000
    uint16_t isEt4000;        // ET4000; isTseng is 1 as well
    uint16_t isParadise;
    uint16_t isTrident;
    uint16_t isVesa;
    int16_t screenWidth;   // 640 once the graphics mode is set
    int16_t screenHeight;  // 480 once the graphics mode is set
    // bankVesa's window position for a bank is bank << vesaPositionShift:
    // how many units of the VESA BIOS's window granularity make 64 KB, as a
    // power of two. 0 (the position is the bank) unless detection learnt a
    // finer granularity from the BIOS.
    uint16_t vesaPositionShift;
};

extern DisplayState displayState;

// No kind found, bank 0 and no VESA position shift, with `routine` as the bank routine: detection
// starts from this (with bankNone) and leaves the graphics mode's size alone.
void resetDetectedKind(BankRoutine routine);

// Program start: every field zero, bankRoutine empty.
void resetDisplayState();

}  // namespace display
