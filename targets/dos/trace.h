// SPDX-License-Identifier: MIT
// The in-program trace of LOADER.EXE's test build (LOADTRC.EXE): every port
// write, BIOS and DOS call, far call and vector write of the main flow, as
// binary records in TRACE.BIN. What interrupt handlers do is left out: when
// they run depends on the machine's pace. Port reads are left out too: they
// are the devices' answers, not the program's doing.
//
// Records: 'o' port:16 value:8 | 'w' port:16 value:16 |
//          'i' vector:8 ax bx cx dx | 'c' offset segment ax bx cx dx |
//          'v' vector:8 offset segment | 's' mark found (the segment probe:
//          FS before and after an interrupt, see trace_dos.cpp) |
//          'x' (the trace overflowed)
// The ordinary build compiles every hook to nothing.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace dos::trace {

#ifdef LOADER_DOS_TRACE
void portOut(uint16_t port, uint8_t value);
void portOutWord(uint16_t port, uint16_t value);
void interruptCall(uint8_t vector, const platform::Registers& regs);
void farCall(platform::FarPtr target, const platform::Registers& regs);
void vectorWrite(uint8_t vector, platform::FarPtr handler);
// Entering and leaving an interrupt handler or a far call: nothing is written
// to the file while one runs.
void enterInterrupt();
void leaveInterrupt();
void enterFarCall();
void leaveFarCall();
// Interrupts are on again in the main flow: a moment where DOS may be called
// (and the segment probe run).
void safePoint();
// Before the process ends.
void finish();
#else
inline void portOut(uint16_t, uint8_t) {}
inline void portOutWord(uint16_t, uint16_t) {}
inline void interruptCall(uint8_t, const platform::Registers&) {}
inline void farCall(platform::FarPtr, const platform::Registers&) {}
inline void vectorWrite(uint8_t, platform::FarPtr) {}
inline void enterInterrupt() {}
inline void leaveInterrupt() {}
inline void enterFarCall() {}
inline void leaveFarCall() {}
inline void safePoint() {}
inline void finish() {}
#endif

}  // namespace dos::trace
