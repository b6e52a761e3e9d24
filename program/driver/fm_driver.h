// SPDX-License-Identifier: MIT
// The FM music driver's three routines, entered through the stubs of its
// image: the far-call entry (function number in BX) and the handlers it puts
// on vectors 8 and 9. Each finds its block from regs.cs.
//
// Functions (BX), arguments and answers in AX (DX:AX for far addresses);
// BX, CX, DI and, unless a far address is answered, DX come back unchanged:
//    0  version 0x0100
//    1  DX:AX status byte: 0 is written there at once; answers the old address
//    2  DX:AX instrument records, CL their count; read in place while playing
//    3  AX system clock divisor (0 = 65,536): the rate at which timer
//       interrupts are passed on to the handler found on vector 8
//    4  AX driver clock divisor: the PIT is reprogrammed at once
//       3 and 4 answer 0xFFFB to a divisor from 1 to 1,192 (a clock over
//       1,000 Hz) and keep the clock they had
//    5  AX transposition in semitones (signed)
//    6  DX:AX music block: plays from its first event, status 0xFF;
//       0xFFFE when music plays already
//    7  stop: notes cut off at once, status 0, PIT at the system rate;
//       0xFFFD without music
//    8  reset: stop, own instruments, 96 Hz clock, no transposition, all channels on
//    9  pause; 0xFFFD without music      10  resume; 0xFFFC when not paused
//   11  DX:AX routine for system-exclusive events (0000:0000: none): far
//       called for each F0h/F7h event with DX:AX = its data, CX = its
//       length; meanwhile the driver answers busy
//   12  DX:AX the channel table: 16 bytes in the block, 1 = that channel plays
//   13  DX:AX the current position in the music block
//   14  volume fade: AX target volume 0-127, CX driver ticks per step of 1
//       (0 = at once); DX and DI are not used
//   -1  initialise: the OPL2 timer test at base + 8; on success vectors 8 and
//       9 are hooked and the answer is 1; else 0 and nothing is changed
//   -2  uninstall: stop, PIT at the system rate, vectors 8 and 9 put back
//   -3  AX base port
// Any other number answers 0xFFFF; a call made while one runs answers 0xFFF8.
//
// When the music reaches its end-of-track event its notes are cut off, the
// status byte becomes 0 and the PIT goes back to the system rate, as with
// function 7.
#pragma once

#include "platform/platform.h"

namespace driver {

void fmDriverEntry(platform::Registers& regs);
// Vector 8: one music tick, then the timer interrupt goes on to the old
// handler at the system rate (it sends the EOI), or is acknowledged here.
void fmDriverTimerInterrupt(platform::Registers& regs);
// Vector 9: every keyboard interrupt goes on, unchanged, to the old handler.
void fmDriverKeyboardInterrupt(platform::Registers& regs);

}  // namespace driver
