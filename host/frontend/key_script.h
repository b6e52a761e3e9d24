// SPDX-License-Identifier: MIT
// Key scripts: keys pressed and released at moments of virtual time, typed on
// the command line as comma-separated items
//
//   KEY[+KEY...][:hold=SECONDS]@TIME      esc@3.5   lshift+down@0   esc:hold=1.2@5
//
// TIME is in seconds from power-on. A plain item is a tap: the key goes down
// at TIME and up a tenth of a second later. A chord presses its keys in the
// order written, a few milliseconds apart like fingers, and releases them in
// the reverse order. hold= keeps the keys down that long; the keyboard's own
// typematic repeat runs meanwhile.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "machine/clock.h"
#include "machine/keyboard/key_codes.h"

namespace frontend {

struct ScriptedKey {
    machine::Nanoseconds time;
    machine::KeyCode key;
    bool press;
};

// How key names are spelled: a lookup and the list to show when a name is
// unknown.
struct KeyNames {
    std::function<std::optional<machine::KeyCode>(std::string_view)> find;
    std::string validNames;
};

// The machine keyboard's own names ("esc", "a", "lshift", "down", ...).
const KeyNames& machineKeyNames();

constexpr machine::Nanoseconds tapLengthNs = 100 * machine::nsPerMillisecond;
constexpr machine::Nanoseconds chordStaggerNs = 5 * machine::nsPerMillisecond;

struct KeyScript {
    std::vector<ScriptedKey> keys;  // sorted by time, presses before releases at equal times kept in script order
    std::string error;              // empty when the script is good
};

KeyScript parseKeyScript(std::string_view text, const KeyNames& names = machineKeyNames());

// The latest moment a script or an option may name: far inside the virtual
// clock's range (64-bit nanoseconds, about 584 years).
constexpr double maxSeconds = 1e9;

// A plain decimal number of seconds from 0 to maxSeconds ("3", "0.5", ".5",
// "12."); the whole text must be it. No signs, exponents, "inf" or "nan".
bool parseSeconds(std::string_view text, double& seconds);

}  // namespace frontend
