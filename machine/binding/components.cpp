// SPDX-License-Identifier: MIT
#include "machine/binding/components.h"

#include "program/driver/driver_image.h"
#include "program/driver/fm_driver.h"

namespace platform {

// Gives the machine a callback for the FM driver's entry, timer and keyboard numbers; each lambda
// passes the registers on by reference, so the driver's changes reach the machine.
void installComponents(machine::Machine& machine) {
    machine.setCallback(driver::entryCallback, [](Registers& r) { driver::fmDriverEntry(r); });
    machine.setCallback(driver::timerCallback, [](Registers& r) { driver::fmDriverTimerInterrupt(r); });
    machine.setCallback(driver::keyboardCallback, [](Registers& r) { driver::fmDriverKeyboardInterrupt(r); });
}

}  // namespace platform
