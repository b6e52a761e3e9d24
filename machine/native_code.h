// SPDX-License-Identifier: MIT
// How the machine finds our native code behind a far address.
//
// The machine runs no x86 instructions. Code that the vector table or a far
// call reaches is one of our own C++ routines, entered through a four-byte
// stub in memory, FE 38 lo hi (an opcode that no real program uses, as
// DOSBox's callbacks do), followed by CF (IRET) or CB (RETF). lo hi is the
// routine's callback number. A near jump E9 rel16 or a short jump EB rel8 in
// front of a stub is followed, so a program image may start with a jump to
// its entry stub. A lone IRET or RETF returns at once (the BIOS's default
// handlers). Anything else at the target is a fault.
#pragma once

#include <cstdint>

namespace machine {

constexpr uint8_t nativeStubOpcode = 0xFE;
constexpr uint8_t nativeStubModrm = 0x38;
constexpr uint8_t opcodeIret = 0xCF;
constexpr uint8_t opcodeRetf = 0xCB;
constexpr uint8_t opcodeNearJump = 0xE9;
constexpr uint8_t opcodeShortJump = 0xEB;
constexpr uint32_t nativeStubSize = 5;
// Stubs that the machine and the binding lay out one after another (the BIOS's
// routines, the program's interrupt handlers) start this far apart: a stub's
// five bytes rounded up, so each stub sits on an eight-byte boundary and its
// far address reads round in a trace.
constexpr uint32_t nativeStubSpacing = 8;
static_assert(nativeStubSpacing >= nativeStubSize);

// Callback numbers below this are handed out as routines register; from it up
// to 0xFFFF they are fixed, for platform components whose images carry their
// stubs (the FM music driver).
constexpr uint16_t firstFixedCallback = 0x0100;

}  // namespace machine
