// SPDX-License-Identifier: MIT
// INT 16h, the keyboard BIOS services:
//
//   AH=00h  wait for a key, remove it, AX = scan<<8 | ASCII
//   AH=01h  peek: ZF set when the ring is empty; otherwise ZF clear and
//           AX = the head word, which stays queued
//   AH=02h  AL = shift flags (0040:0017)
//   AH=03h  AL=05h: typematic delay BH (0-3) and rate BL (0-1Fh), sent to
//           the keyboard with command F3h
//   AH=05h  store CX in the ring; AL = 0, or 1 when it was full
//   AH=10h/11h  as 00h/01h for the 101-key keyboard's words
//   AH=12h  AL as 02h; AH = left/right Ctrl and Alt, SysRq and lock keys down
//
// The calls of the 84-key era (00h/01h) never hand out a word that only the
// 101-key keyboard makes: a grey key's E0h ASCII reads as 00h, keypad Enter
// and / read as the main Enter and /, and keys whose scan code lies above 84h
// (F11, F12, most Ctrl and Alt combinations of the new keys) are taken out of
// the ring and skipped. Waiting is done with interrupts on, time passing.
#pragma once

#include <cstdint>

#include "machine/clock.h"
#include "platform/platform.h"

namespace machine {

class Machine;
class BiosKeyBuffer;

class KeyboardServices {
public:
    static constexpr uint8_t servicesVector = 0x16;
    static constexpr Nanoseconds waitPollNs = 100 * nsPerMicrosecond;

    KeyboardServices(Machine& machine, BiosKeyBuffer& buffer);

private:
    void call(platform::Registers& regs);
    // The next word an 84-key-era call may see, dropping the ones it may not;
    // false when the ring has none.
    bool nextCompatibleKey(uint16_t& word);
    void waitForKey(bool enhanced);

    Machine& machine_;
    BiosKeyBuffer& buffer_;
};

}  // namespace machine
