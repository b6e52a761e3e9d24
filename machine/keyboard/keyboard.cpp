// SPDX-License-Identifier: MIT
#include "machine/keyboard/keyboard.h"

#include <algorithm>

#include "machine/machine.h"

namespace machine {

// Joins the keyboard's parts and plays scripted keys into the device. The device reports new data
// to the controller through a callback, and the controller takes bytes from the device. Scripted
// actions wait in time order, with one scheduler slot armed for the next of them.
Keyboard::Keyboard(Machine& machine)
    : machine_(machine),
      device_(machine, [this] { controller_.keyboardHasData(); }),
      controller_(machine, device_),
      systemControl_(machine),
      bios_(machine),
      services_(machine, bios_.buffer()) {
    scriptSlot_ = machine_.scheduler().addSlot([this](Nanoseconds due) { onScript(due); });
}

void Keyboard::press(KeyCode key) { device_.press(key, machine_.now()); }
void Keyboard::release(KeyCode key) { device_.release(key, machine_.now()); }

void Keyboard::schedule(std::vector<KeyAction> actions) {
    // Drops the actions already played, so the index can restart at 0.
    script_.erase(script_.begin(), script_.begin() + static_cast<std::ptrdiff_t>(scriptNext_));
    scriptNext_ = 0;
    scheduledAt_ = machine_.now();
    script_.insert(script_.end(), actions.begin(), actions.end());
    std::stable_sort(script_.begin(), script_.end(),
                     [](const KeyAction& a, const KeyAction& b) { return a.time < b.time; });
    if (!script_.empty()) machine_.scheduler().schedule(scriptSlot_, std::max(script_.front().time, machine_.now()));
}

void Keyboard::onScript(Nanoseconds due) {
    while (scriptNext_ < script_.size() && script_[scriptNext_].time <= due) {
        const KeyAction a = script_[scriptNext_++];
        // A late action is moved up to the moment of scheduling: one for time 5, scheduled at 20,
        // happens at 20.
        Nanoseconds at = std::max(a.time, scheduledAt_);
        if (a.press) {
            device_.press(a.key, at);
        } else {
            device_.release(a.key, at);
        }
    }
    if (scriptNext_ < script_.size()) machine_.scheduler().schedule(scriptSlot_, script_[scriptNext_].time);
}

}  // namespace machine
