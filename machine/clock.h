// SPDX-License-Identifier: MIT
// Virtual time. Every platform operation costs virtual time from the CPU
// profile; devices look at the clock, never at wall time.
#pragma once

#include <cstdint>

namespace machine {

// Virtual nanoseconds since power-on.
using Nanoseconds = uint64_t;

constexpr Nanoseconds nsPerSecond = 1'000'000'000ULL;
constexpr Nanoseconds nsPerMillisecond = 1'000'000ULL;
constexpr Nanoseconds nsPerMicrosecond = 1'000ULL;

constexpr Nanoseconds secondsToNs(double seconds) { return static_cast<Nanoseconds>(seconds * 1e9 + 0.5); }
constexpr double nsToSeconds(Nanoseconds ns) { return static_cast<double>(ns) / 1e9; }

// What each kind of platform operation costs on one class of PC. Port accesses
// run at ISA bus speed on every profile (about a microsecond: the 8-bit I/O
// cycle of a 8 MHz ISA bus plus the wait states of the cards); the CPU's own
// work scales with the processor.
struct CpuProfile {
    const char* name;
    const char* description;
    Nanoseconds portAccessNs;    // one IN or OUT byte, ISA bus
    Nanoseconds memoryAccessNs;  // one byte or word of system memory, with the code around it
    Nanoseconds
        videoAccessNs;  // one byte through the graphics or text window (ISA video memory), with the code around it
    Nanoseconds delayPassNs;  // one pass of LOOP $ (a taken LOOP)
    Nanoseconds biosCallNs;   // entering and leaving a BIOS or DOS service
    Nanoseconds interruptNs;  // interrupt entry and IRET
};

const CpuProfile& cpuProfile386();
const CpuProfile& cpuProfile486();
const CpuProfile& cpuProfilePentium();
// nullptr for an unknown name.
const CpuProfile* cpuProfileByName(const char* name);
// "386, 486, pentium"
const char* cpuProfileNames();

}  // namespace machine
