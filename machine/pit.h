// SPDX-License-Identifier: MIT
// The 8253/8254 programmable interval timer, channel 0 on IRQ0.
//
// Input clock 1,193,182 Hz. Port 0x43 takes the control byte (bits 7-6 channel,
// 5-4 access: 01 low byte, 10 high byte, 11 low then high; 3-1 mode), ports
// 0x40-0x42 the counts. A count of 0 means 65,536: the BIOS's 18.2 Hz tick.
// A count written right after a control byte starts a new period at once; a
// count written alone takes effect when the current period ends (modes 2, 3).
//
// OUT of channel 0 drives IRQ0, which the PIC takes on its rising edge. In
// mode 3 OUT is high for the first half of each period and low for the
// second; in mode 2 it is low for the last count only; a tick is the rising
// edge at the end of a period. Writing a control byte stops the count until
// the new count is written and, on an 8254, sets OUT to its mode's starting
// level at once: high for modes 2 and 3, so a control byte written while OUT
// was low is a rising edge, and IRQ0 is raised then.
#pragma once

#include <cstdint>

#include "machine/clock.h"
#include "machine/port_bus.h"

namespace machine {

class Machine;

class Pit : public PortDevice {
public:
    static constexpr uint32_t inputClockHz = 1'193'182;
    static constexpr uint16_t channel0Port = 0x40;
    static constexpr uint16_t controlPort = 0x43;

    explicit Pit(Machine& machine);
    void reset();

    // Channel 0's period in input-clock counts (1 to 65,536).
    uint32_t channel0Divisor() const { return divisor_; }
    uint64_t channel0Ticks() const { return ticks_; }
    Nanoseconds channel0PeriodNs() const;

    uint8_t readPort(uint16_t port) override;
    void writePort(uint16_t port, uint8_t value) override;

private:
    void onTick(Nanoseconds due);
    Nanoseconds tickTime(uint64_t k) const;
    uint32_t countsIntoPeriod() const;
    uint16_t currentCount() const;
    bool outputHigh() const;

    Machine& machine_;
    int slot_;
    uint32_t divisor_ = 65536;
    uint32_t pendingDivisor_ = 0;  // loaded at the end of the current period
    Nanoseconds periodStart_ = 0;  // time of tick 0 of the current divisor
    uint64_t periodTicks_ = 0;     // ticks since periodStart_
    uint64_t ticks_ = 0;
    // Access state of channel 0's count register.
    uint8_t access_ = 3;
    bool writeHigh_ = false;
    uint8_t lowByte_ = 0;
    bool readHigh_ = false;
    bool latched_ = false;
    bool restartOnLoad_ = false;
    uint8_t mode_ = 3;
    bool stopped_ = false;  // a control byte came; no count yet
    uint16_t latch_ = 0;
};

}  // namespace machine
