// SPDX-License-Identifier: MIT
#include "host/frontend/key_script.h"
#include "machine/keyboard/key_names.h"

namespace frontend {

// Adapts the machine's key table to what key scripts look names up in: code 0, the table's answer
// for an unknown name, becomes nullopt. Built once, on the first call.
const KeyNames& machineKeyNames() {
    static const KeyNames names{[](std::string_view name) -> std::optional<machine::KeyCode> {
                                    machine::KeyCode key = machine::keyCodeFromName(name);
                                    if (key == 0) return std::nullopt;
                                    return key;
                                },
                                machine::keyNames()};
    return names;
}

}  // namespace frontend
