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
// A run of identical reads of one port (a busy wait) is written once, with
// the number of reads: "0.016000 in 3da -> 00 (x15890)".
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

    std::FILE* out_ = nullptr;
    // The pending run of identical reads.
    bool repeatPending_ = false;
    Nanoseconds repeatTime_ = 0;
    uint16_t repeatPort_ = 0;
    uint8_t repeatValue_ = 0;
    uint64_t repeatCount_ = 0;
};

}  // namespace machine
