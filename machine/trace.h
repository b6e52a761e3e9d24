// SPDX-License-Identifier: MIT
// A readable record of what the program did to the machine: one line per port
// access, BIOS or DOS call, far call, vector write and hardware interrupt, each
// with its virtual time in seconds:
//
//   0.012345 out 3ce <- 09
//   0.012346 in 3cf -> 00
//   0.012400 outw 3ce <- 050f
//   0.012500 int10 ax=002e bx=0000 cx=0000 dx=0000
//   0.012600 vec 09 <- 0700:0000
//   0.012700 call 7000:0000 ax=0220 bx=fffd cx=0000 dx=0000
//   0.012800 irq 0
//   0.012830 iret            (the handler of the last irq has returned)
//
// A run of identical reads of one port is written once, with the number of
// reads: "0.016000 in 3da -> 00 (x15890)". A busy wait, reads of one port
// with nothing else between them whose value changes three times or more (a
// poll of 3DAh sees 00 and 01 alternate every scanline until the retrace's
// 09), is one line that says how often each value was read, in the order the
// values first came, and the last value read, the one that ended the wait:
// "0.016000 in 3da x31781: 00 x15890, 01 x15890, 09 x1 (last 09)".
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "machine/clock.h"
#include "platform/platform.h"

namespace machine {

class Trace {
public:
    Trace() = default;
    ~Trace();
    Trace(const Trace&) = delete;
    Trace& operator=(const Trace&) = delete;

    // Writes to an open stream that the trace does not own.
    void attach(std::FILE* out) { out_ = out; }
    bool enabled() const { return out_ != nullptr; }

    void portIn(Nanoseconds t, uint16_t port, uint8_t value);
    void portOut(Nanoseconds t, uint16_t port, uint8_t value);
    void portOutWord(Nanoseconds t, uint16_t port, uint16_t value);
    void interruptCall(Nanoseconds t, uint8_t vector, const platform::Registers& r);
    void farCall(Nanoseconds t, platform::FarPtr target, const platform::Registers& r);
    void vectorWrite(Nanoseconds t, uint8_t vector, platform::FarPtr handler);
    void irq(Nanoseconds t, int irq);
    void note(Nanoseconds t, const std::string& text);
    void flush();

private:
    void line(Nanoseconds t, const char* text);
    void flushRepeat();

    // Value changes after which a run of reads of one port is a busy wait.
    static constexpr int busyWaitChanges = 3;
    struct Segment {  // identical reads in a row
        Nanoseconds time;
        uint8_t value;
        uint64_t count;
    };

    std::FILE* out_ = nullptr;
    // The pending run of reads of one port: its first segments while it is
    // short, then, once it is a busy wait, how often each value came.
    bool repeatPending_ = false;
    uint16_t repeatPort_ = 0;
    Segment segments_[busyWaitChanges] = {};
    int segmentCount_ = 0;
    bool busyWait_ = false;
    uint64_t valueCounts_[256] = {};
    uint8_t valueOrder_[256] = {};
    int distinctValues_ = 0;
    uint64_t totalReads_ = 0;
    uint8_t lastValue_ = 0;
};

}  // namespace machine
