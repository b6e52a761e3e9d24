// SPDX-License-Identifier: MIT
// The BIOS's timer tick: the handler on vector 8 that IRQ0 enters 18.2 times
// a second. It counts the ticks at 0040:006C (wrapping at midnight and
// setting the flag at 0040:0070), calls INT 1Ch and sends the EOI.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace machine {

class Machine;

class TimerBios {
public:
    explicit TimerBios(Machine& machine);
    platform::FarPtr handlerAddress() const { return handler_; }

private:
    void tick();
    Machine& machine_;
    platform::FarPtr handler_{};
};

}  // namespace machine
