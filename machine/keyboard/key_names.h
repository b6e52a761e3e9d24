// SPDX-License-Identifier: MIT
// The keyboard's keys by name, as key scripts and error messages spell them:
// "esc", "enter", "a", "f1", "lshift", "up", "kp7", "pause", ...
#pragma once

#include <string_view>

#include "machine/keyboard/key_codes.h"

namespace machine {

// The key called `name` (lower case), or 0 when no key has that name.
KeyCode keyCodeFromName(std::string_view name);
// Every name, comma-separated, for a message about an unknown key.
const char* keyNames();

}  // namespace machine
