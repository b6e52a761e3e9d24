// SPDX-License-Identifier: MIT
#include "program/loader/keyboard_guard.h"

#include "program/loader/loader_state.h"
#include "platform/platform.h"

namespace loader {
namespace {
constexpr uint8_t keyboardVector = 0x09;
constexpr uint16_t keyboardDataPort = 0x60;     // the byte the keyboard sent
constexpr uint16_t keyboardControlPort = 0x61;  // bit 7: keyboard acknowledge
constexpr uint8_t keyboardAcknowledge = 0x80;
constexpr uint16_t picCommandPort = 0x20;
constexpr uint8_t endOfInterrupt = 0x20;
constexpr uint8_t escapePressCode = 0x01;
}  // namespace

void hookKeyboard() {
    platform::disableInterrupts();
    loaderState.savedKeyboardVector = platform::readVector(keyboardVector);
    platform::writeVector(keyboardVector, platform::interruptHandlerAddress(keyboardGuardIsr));
    platform::enableInterrupts();
}

void keyboardGuardIsr() {
    uint8_t code = platform::portIn(keyboardDataPort);
    if (code == escapePressCode) {
        // The BIOS handler reads port 0x60 again itself, acknowledges, sends
        // the EOI and queues the key; the guard does nothing after the jump.
        platform::jumpToHandler(loaderState.savedKeyboardVector);
        return;
    }
    // Pulse bit 7 of port 0x61 to acknowledge the keyboard, end the interrupt
    // and drop the byte: no later handler sees it.
    uint8_t control = platform::portIn(keyboardControlPort);
    platform::portOut(keyboardControlPort, static_cast<uint8_t>(control | keyboardAcknowledge));
    platform::portOut(keyboardControlPort, control);
    platform::portOut(picCommandPort, endOfInterrupt);
}

void unhookKeyboard() {
    platform::disableInterrupts();
    platform::writeVector(keyboardVector, loaderState.savedKeyboardVector);
    platform::enableInterrupts();
}

}  // namespace loader
