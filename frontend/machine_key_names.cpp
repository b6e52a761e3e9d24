/*
 * Builds the key lookup and the comma-separated list of valid names once, on the first call, and
 * returns the same object to every caller.
 */
#include "frontend/key_script.h"
#include "machine/keyboard/key_names.h"

namespace frontend {

const KeyNames& machineKeyNames() {
    static const KeyNames names = [] {
        KeyNames n;
        n.find = [](std::string_view name) -> std::optional<machine::KeyCode> { return machine::keyCodeFromName(name); };
        for (auto name : machine::keyNames()) {
            if (!n.validNames.empty()) n.validNames += ", ";
            n.validNames += name;
        }
        return n;
    }();
    return names;
}

}  // namespace frontend
