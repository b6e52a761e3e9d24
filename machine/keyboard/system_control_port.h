// SPDX-License-Identifier: MIT
// Port 0x61, port B of the 8255 PPI (on the AT, the system control port).
//
//   bit 7  write: keyboard acknowledge. The XT's INT 9 handler pulses it high
//          and low again after reading port 0x60 to clear the keyboard's
//          shift register; on an AT the 8042 does the handshake and the
//          pulse is harmless. Stored, read back, and counted.
//   bit 5  read: timer 2 output (not modelled: reads 0)
//   bit 4  read: toggles on every read, like the refresh request line that
//          programs poll for short delays
//   bit 1  speaker data enable   bit 0  timer 2 gate (stored)
#pragma once

#include <cstdint>

#include "machine/port_bus.h"

namespace machine {

class Machine;

class SystemControlPort : public PortDevice {
public:
    static constexpr uint16_t port = 0x61;
    static constexpr uint8_t keyboardAcknowledge = 0x80;
    static constexpr uint8_t refreshToggle = 0x10;
    static constexpr uint8_t timer2Output = 0x20;
    static constexpr uint8_t speakerData = 0x02;
    static constexpr uint8_t timer2Gate = 0x01;

    explicit SystemControlPort(Machine& machine);

    uint8_t readPort(uint16_t port) override;
    void writePort(uint16_t port, uint8_t value) override;

    // Side-effect-free peeks.
    uint8_t value() const { return value_; }
    // High-then-low pulses of bit 7 seen so far.
    uint64_t acknowledgePulses() const { return acknowledgePulses_; }

private:
    uint8_t value_ = 0;
    uint8_t refresh_ = 0;
    uint64_t acknowledgePulses_ = 0;
};

}  // namespace machine
