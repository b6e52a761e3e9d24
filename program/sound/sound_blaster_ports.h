// SPDX-License-Identifier: MIT
// The Sound Blaster's registers as offsets from its base port, and the OPL2
// registers and values the probe uses.
#pragma once

#include <cstdint>

namespace sound {
// Base + 0x06, write: 1 holds the DSP in reset, 0 releases it.
constexpr uint16_t dspResetOffset = 0x06;
// Base + 0x08: read = OPL2 status, write = OPL2 register index.
constexpr uint16_t oplStatusOffset = 0x08;
constexpr uint16_t oplIndexOffset = 0x08;
// Base + 0x09, write: OPL2 register value.
constexpr uint16_t oplDataOffset = 0x09;
// Base + 0x0A, read: the DSP's next output byte.
constexpr uint16_t dspReadDataOffset = 0x0A;
// Base + 0x0C: read = write-buffer status (bit 7 busy), write = command or data.
constexpr uint16_t dspWriteOffset = 0x0C;
constexpr uint16_t dspWriteStatusOffset = 0x0C;
// Base + 0x0E, read: bit 7 set = a byte waits at base + 0x0A.
constexpr uint16_t dspReadStatusOffset = 0x0E;

constexpr uint8_t dspBusyBit = 0x80;
constexpr uint8_t dspDataWaitingBit = 0x80;
constexpr uint8_t dspResetHold = 1;
constexpr uint8_t dspResetRelease = 0;
constexpr uint8_t dspResetAnswer = 0xAA;
// E0h, then one byte: the DSP answers the byte's bitwise complement.
constexpr uint8_t dspIdentifyCommand = 0xE0;
constexpr uint8_t dspIdentifyTestByte = 0xC6;

// OPL2 registers.
constexpr uint8_t oplTestRegister = 0x01;
constexpr uint8_t oplTimer1Register = 0x02;
constexpr uint8_t oplTimerControlRegister = 0x04;
// Register 0x04 values: both timers masked; reset the flags; timer 1 started
// with timer 2 masked.
constexpr uint8_t oplMaskBothTimers = 0x60;
constexpr uint8_t oplResetFlags = 0x80;
constexpr uint8_t oplStartTimer1 = 0x21;
constexpr uint8_t oplTimer1Shortest = 0xFF;  // overflows after one 80 us step
// Status bits 7-5: IRQ, timer 1 flag, timer 2 flag.
constexpr uint8_t oplStatusFlags = 0xE0;
constexpr uint8_t oplStatusNone = 0x00;
constexpr uint8_t oplStatusTimer1Fired = 0xC0;

// Bounds of the waits and lengths of the delays.
constexpr uint16_t dspStatusReads = 512;
constexpr uint16_t dspResetAttempts = 32;
constexpr uint16_t dspResetPulsePasses = 256;
constexpr uint16_t oplStatusReads = 64;

}  // namespace sound
