// SPDX-License-Identifier: MIT
// The machine's keyboard: the keyboard itself (KeyboardDevice), the 8042
// controller at ports 0x60/0x64 (KeyboardController), port 0x61
// (SystemControlPort), and the keyboard BIOS: the handler on vector 9
// (KeyboardBios) and INT 16h (KeyboardServices). The BIOS data area's
// keyboard fields are set up as POST leaves them.
//
// The front end presses and releases keys here, at once or at moments of
// virtual time (a key script), so headless runs are exact and repeatable.
#pragma once

#include <cstdint>
#include <vector>

#include "machine/clock.h"
#include "machine/keyboard/bios_key_buffer.h"
#include "machine/keyboard/key_codes.h"
#include "machine/keyboard/key_names.h"
#include "machine/keyboard/keyboard_bios.h"
#include "machine/keyboard/keyboard_controller.h"
#include "machine/keyboard/keyboard_device.h"
#include "machine/keyboard/keyboard_services.h"
#include "machine/keyboard/system_control_port.h"

namespace machine {

class Machine;

struct KeyAction {
    Nanoseconds time;
    KeyCode key;
    bool press;
};

class Keyboard {
public:
    explicit Keyboard(Machine& machine);

    void press(KeyCode key);
    void release(KeyCode key);
    // Press and release at once; both codes go out one after the other.
    void tap(KeyCode key) {
        press(key);
        release(key);
    }
    // Presses and releases at these virtual times (an action whose time has
    // passed happens now). Actions at the same time keep their order; a new
    // script joins the actions still to come.
    void schedule(std::vector<KeyAction> actions);
    // A raw byte on the keyboard line.
    void injectByte(uint8_t value) { device_.injectByte(value); }

    KeyboardDevice& device() { return device_; }
    KeyboardController& controller() { return controller_; }
    SystemControlPort& systemControlPort() { return systemControl_; }
    BiosKeyBuffer& biosBuffer() { return bios_.buffer(); }
    platform::FarPtr biosHandler() const { return bios_.handlerAddress(); }

private:
    void onScript(Nanoseconds due);

    Machine& machine_;
    KeyboardDevice device_;
    KeyboardController controller_;
    SystemControlPort systemControl_;
    KeyboardBios bios_;
    KeyboardServices services_;
    std::vector<KeyAction> script_;  // still to come, in time order
    size_t scriptNext_ = 0;
    Nanoseconds scheduledAt_ = 0;  // actions due before this happen at it
    int scriptSlot_;
};

}  // namespace machine
