// SPDX-License-Identifier: MIT
// What the C++ side of LOADER.EXE shares with its start-up and thunk code
// (start.S): the program's one segment and the thunks' entry points.
#pragma once

#include <cstdint>

#include "platform/platform.h"

extern "C" {
// Software interrupts and far calls with a register record.
void dosInterrupt10(platform::Registers* regs);
void dosInterrupt16(platform::Registers* regs);
void dosInterrupt21(platform::Registers* regs);
void dosFarCall(const platform::FarPtr* target, platform::Registers* regs);
void dosDelayLoop(uint32_t passes);

// Vector entry points for the program's own interrupt handlers, 8 bytes apart.
extern const uint8_t dosIsrSlots[];
// Set by jumpToHandler: the thunk leaves by a far jump to this address.
extern volatile uint16_t dosChainPending;
extern volatile uint16_t dosChainOffset;
extern volatile uint16_t dosChainSegment;

// Called by the thunks with the interrupted stack's segment and offset.
void dosDispatch(uint32_t frameSegment, uint32_t frameOffset);
// The program after start-up: it ends the process itself.
void dosMain();
}

namespace dos {

constexpr uint16_t isrSlotCount = 8;
constexpr uint16_t isrSlotBytes = 8;
// Slots of the routines reached through the driver image's stubs.
constexpr uint16_t driverEntrySlot = 16;
constexpr uint16_t driverTimerSlot = 17;
constexpr uint16_t driverKeyboardSlot = 18;

// The segment the program runs in: CS = DS = ES = SS.
inline uint16_t programSegment() {
    uint16_t segment;
    asm volatile("movw %%cs, %0" : "=r"(segment));
    return segment;
}

}  // namespace dos
