// SPDX-License-Identifier: MIT
#include "machine/binding/components.h"

#include "program/driver/driver_image.h"
#include "program/driver/fm_driver.h"

namespace platform {

void installComponents(machine::Machine& machine) {
    machine.setCallback(fmdriver::entryCallback, [](Registers& r) { fmdriver::fmDriverEntry(r); });
    machine.setCallback(fmdriver::timerCallback, [](Registers& r) { fmdriver::fmDriverTimerInterrupt(r); });
    machine.setCallback(fmdriver::keyboardCallback, [](Registers& r) { fmdriver::fmDriverKeyboardInterrupt(r); });
}

}  // namespace platform
