// SPDX-License-Identifier: MIT
#include "machine/keyboard/keyboard_controller.h"

#include <algorithm>

#include "machine/keyboard/keyboard_device.h"
#include "machine/machine.h"

namespace machine {
namespace {
// Models the controller's single output byte, its status and its commands. Bytes from the device
// are moved in by a scheduled event once the buffer is empty, the keyboard is enabled and a
// minimum gap since the last read has passed. Controller replies skip that wait and are loaded at
// once. Reading the data port frees the buffer and plans the next transfer.
constexpr uint8_t selfTestPassed = 0x55;
constexpr uint8_t interfaceTestPassed = 0x00;
}  // namespace

KeyboardController::KeyboardController(Machine& machine, KeyboardDevice& device) : machine_(machine), device_(device) {
    loadSlot_ = machine_.scheduler().addSlot([this](Nanoseconds due) { onLoad(due); });
    machine_.ports().map(dataPort, dataPort, this);
    machine_.ports().map(statusPort, statusPort, this);
}

uint8_t KeyboardController::status() const {
    uint8_t s = statusSystemFlag | statusNotInhibited;
    if (outputFull_) s |= statusOutputFull;
    if (lastWasCommand_) s |= statusLastWasCommand;
    return s;
}

uint8_t KeyboardController::readPort(uint16_t port) {
    if (port == statusPort) return status();
    // Reading an empty buffer returns the previous byte again, but still restarts the gap before
    // the next load.
    if (outputFull_) {
        outputFull_ = false;
        machine_.pic().lower(keyboardIrq);
    }
    lastRead_ = machine_.now();
    planLoad();
    return output_;
}

void KeyboardController::writePort(uint16_t port, uint8_t value) {
    if (port == dataPort) {
        lastWasCommand_ = false;
        // A waiting command claims exactly one data byte; later ones go to the keyboard again.
        uint8_t pending = pendingCommand_;
        pendingCommand_ = 0;
        if (pending == commandWriteCommandByte) {
            commandByte_ = value;
            planLoad();
        } else if (pending == commandWriteOutputPort) {
            // A20 gate and reset line: nothing to do in real mode.
        } else {
            device_.command(value);
        }
        return;
    }
    lastWasCommand_ = true;
    switch (value) {
        // A load already scheduled is not cancelled here; onLoad checks the disable bit itself.
        case commandDisableKeyboard: commandByte_ |= commandByteKeyboardDisabled; break;
        case commandEnableKeyboard:
            commandByte_ &= static_cast<uint8_t>(~commandByteKeyboardDisabled);
            planLoad();
            break;
        // The reply overwrites an unread byte, and raises the interrupt if that is enabled.
        case commandReadCommandByte: load(commandByte_); break;
        case commandWriteCommandByte:
        case commandWriteOutputPort: pendingCommand_ = value; break;
        case commandSelfTest: load(selfTestPassed); break;
        case commandInterfaceTest: load(interfaceTestPassed); break;
        default: break;
    }
}

void KeyboardController::planLoad() {
    Scheduler& s = machine_.scheduler();
    if (outputFull_ || !keyboardEnabled() || !device_.hasByte()) {
        s.cancel(loadSlot_);
        return;
    }
    // A time already past runs at the machine's next step.
    s.schedule(loadSlot_, std::max(device_.headReadyTime(), lastRead_ + afterReadNs));
}

void KeyboardController::onLoad(Nanoseconds due) {
    if (outputFull_ || !keyboardEnabled() || !device_.hasByte()) return;
    // The event may have been planned before a later read moved the earliest time, so an early one
    // is planned anew.
    if (device_.headReadyTime() > due || lastRead_ + afterReadNs > due) {
        planLoad();
        return;
    }
    load(device_.takeByte(due));
}

void KeyboardController::load(uint8_t value) {
    output_ = value;
    outputFull_ = true;
    // With the interrupt bit off, software learns of the byte only by polling the status port.
    if (commandByte_ & commandByteIrq) {
        machine_.pic().raise(keyboardIrq);
        machine_.noteInterruptChange();
    }
}

}  // namespace machine
