// SPDX-License-Identifier: MIT
#include "machine/keyboard/system_control_port.h"

#include "machine/machine.h"

namespace machine {

SystemControlPort::SystemControlPort(Machine& machine) { machine.ports().map(port, port, this); }

uint8_t SystemControlPort::readPort(uint16_t) {
    // Flipped before use, so successive reads show bit 4 as 1, 0, 1.
    refresh_ ^= refreshToggle;
    return static_cast<uint8_t>((value_ & ~(refreshToggle | timer2Output)) | refresh_);
}

void SystemControlPort::writePort(uint16_t, uint8_t value) {
    // Compared before value_ is overwritten: 80h then 00h counts one pulse, 80h twice none.
    if ((value_ & keyboardAcknowledge) && !(value & keyboardAcknowledge)) ++acknowledgePulses_;
    value_ = value;
}

}  // namespace machine
