// SPDX-License-Identifier: MIT
// The I/O port space. A device registers a handler for the ports it decodes;
// ports that nothing decodes read 0xFF and drop writes, as on an ISA bus with
// nothing driving the data lines.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "machine/clock.h"

namespace machine {

class PortDevice {
public:
    virtual ~PortDevice() = default;
    virtual uint8_t readPort(uint16_t port) = 0;
    virtual void writePort(uint16_t port, uint8_t value) = 0;
    // Asked right after a read of `port`: the time before which reading it
    // again gives the same answer and does nothing the first read did not,
    // as long as only time passes (no other port access, no device event,
    // no interrupt, no BIOS or driver code). 0 promises nothing. A device
    // whose answer changes by other means calls Machine::forgetPortAnswer().
    virtual Nanoseconds answerStableUntil(uint16_t /*port*/) const { return 0; }
};

class PortBus {
public:
    PortBus() { handlers_.fill(nullptr); }
    void map(uint16_t first, uint16_t last, PortDevice* device) {
        for (uint32_t p = first; p <= last; ++p) handlers_[p] = device;
    }
    void unmap(uint16_t first, uint16_t last) { map(first, last, nullptr); }
    uint8_t read(uint16_t port) { return handlers_[port] ? handlers_[port]->readPort(port) : 0xFF; }
    void write(uint16_t port, uint8_t value) {
        if (handlers_[port]) handlers_[port]->writePort(port, value);
    }
    bool isMapped(uint16_t port) const { return handlers_[port] != nullptr; }
    // What the device at `port` promises about its last answer; nothing for
    // an unmapped port.
    Nanoseconds answerStableUntil(uint16_t port) const {
        return handlers_[port] ? handlers_[port]->answerStableUntil(port) : 0;
    }

private:
    std::array<PortDevice*, 65536> handlers_;
};

}  // namespace machine
