// SPDX-License-Identifier: MIT
// The master 8259A interrupt controller at ports 0x20/0x21.
//
// IRQ n is requested by its device; once acknowledged it stays in the
// in-service register until an end-of-interrupt arrives (0x20 to port 0x20),
// and while in service it blocks itself and every IRQ of lower priority
// (IRQ0 highest). Port 0x21 is the mask register: bit n = 1 masks IRQ n.
// The BIOS programs the base vector 8: IRQ0 -> INT 08h, IRQ1 -> INT 09h.
#pragma once

#include <cstdint>

#include "machine/port_bus.h"

namespace machine {

class Pic : public PortDevice {
public:
    static constexpr uint16_t commandPort = 0x20;
    static constexpr uint16_t maskPort = 0x21;
    static constexpr uint8_t eoiCommand = 0x20;

    void reset();
    void raise(int irq) { request_ |= static_cast<uint8_t>(1u << irq); }
    void lower(int irq) { request_ &= static_cast<uint8_t>(~(1u << irq)); }
    // The IRQ the CPU would take now, or -1.
    int deliverable() const;
    // The CPU takes `irq`: it moves from requested to in service.
    uint8_t acknowledge(int irq);
    uint8_t inService() const { return inService_; }
    uint8_t requested() const { return request_; }
    uint8_t mask() const { return mask_; }
    uint8_t vectorBase() const { return vectorBase_; }

    uint8_t readPort(uint16_t port) override;
    void writePort(uint16_t port, uint8_t value) override;

private:
    uint8_t request_ = 0;
    uint8_t inService_ = 0;
    uint8_t mask_ = 0;
    uint8_t vectorBase_ = 8;
    bool readInService_ = false;
    int initStep_ = 0;  // ICW2..ICW4 pending after ICW1
    bool needIcw4_ = false;
};

}  // namespace machine
