// SPDX-License-Identifier: MIT
// Typing on a machine's keyboard through its key script, the way a person
// would: each step 60 ms after the one before, a tap held for 30 ms (well
// inside the typematic delay).
#pragma once

#include <initializer_list>
#include <vector>

#include "machine/keyboard/keyboard.h"
#include "machine/machine.h"

namespace keytest {

enum class Step { tap, down, up };

struct KeyStep {
    machine::KeyCode key;
    Step step = Step::tap;
};

constexpr machine::Nanoseconds stepNs = 60 * machine::nsPerMillisecond;
constexpr machine::Nanoseconds tapHoldNs = 30 * machine::nsPerMillisecond;

// Schedules the steps from now on and idles until they have all been taken.
inline void type(machine::Machine& m, std::initializer_list<KeyStep> steps) {
    std::vector<machine::KeyAction> actions;
    machine::Nanoseconds t = m.now() + stepNs;
    for (const KeyStep& s : steps) {
        if (s.step != Step::up) actions.push_back({t, s.key, true});
        if (s.step == Step::tap) actions.push_back({t + tapHoldNs, s.key, false});
        if (s.step == Step::up) actions.push_back({t, s.key, false});
        t += stepNs;
    }
    m.keyboard().schedule(std::move(actions));
    m.idleUntil(t + stepNs);
}

inline KeyStep down(machine::KeyCode key) { return {key, Step::down}; }
inline KeyStep up(machine::KeyCode key) { return {key, Step::up}; }

// The words in the BIOS ring, oldest first.
inline std::vector<uint16_t> queued(machine::Machine& m) {
    std::vector<uint16_t> words;
    machine::BiosKeyBuffer& b = m.keyboard().biosBuffer();
    for (int i = 0; i < b.count(); ++i) words.push_back(b.at(i));
    return words;
}

}  // namespace keytest
