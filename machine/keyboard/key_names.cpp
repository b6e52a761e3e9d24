// SPDX-License-Identifier: MIT
#include "machine/keyboard/key_names.h"

#include <string>

namespace machine {
namespace {

// Maps key names to key codes through one table. Looking up a name scans the rows from the top,
// and the list for messages walks the same rows in order, so a name added to the table is both
// accepted and listed without further work.
struct NamedKey {
    const char* name;
    KeyCode key;
};

// Codes must not be 0, which the lookup returns for an unknown name. If two rows had the same
// name, the upper one would win.
constexpr NamedKey namedKeys[] = {
    {"esc", keyEscape},
    {"1", 0x02},
    {"2", 0x03},
    {"3", 0x04},
    {"4", 0x05},
    {"5", 0x06},
    {"6", 0x07},
    {"7", 0x08},
    {"8", 0x09},
    {"9", 0x0A},
    {"0", key0},
    {"minus", keyMinus},
    {"equals", keyEquals},
    {"backspace", keyBackspace},
    {"tab", keyTab},
    {"q", keyQ},
    {"w", keyW},
    {"e", keyE},
    {"r", keyR},
    {"t", keyT},
    {"y", keyY},
    {"u", keyU},
    {"i", keyI},
    {"o", keyO},
    {"p", keyP},
    {"lbracket", keyLeftBracket},
    {"rbracket", keyRightBracket},
    {"enter", keyEnter},
    {"a", keyA},
    {"s", keyS},
    {"d", keyD},
    {"f", keyF},
    {"g", keyG},
    {"h", keyH},
    {"j", keyJ},
    {"k", keyK},
    {"l", keyL},
    {"semicolon", keySemicolon},
    {"quote", keyQuote},
    {"backquote", keyBackquote},
    {"backslash", keyBackslash},
    {"z", keyZ},
    {"x", keyX},
    {"c", keyC},
    {"v", keyV},
    {"b", keyB},
    {"n", keyN},
    {"m", keyM},
    {"comma", keyComma},
    {"period", keyPeriod},
    {"slash", keySlash},
    {"space", keySpace},
    {"lshift", keyLeftShift},
    {"rshift", keyRightShift},
    {"lctrl", keyLeftCtrl},
    {"rctrl", keyRightCtrl},
    {"lalt", keyLeftAlt},
    {"ralt", keyRightAlt},
    {"capslock", keyCapsLock},
    {"numlock", keyNumLock},
    {"scrolllock", keyScrollLock},
    {"f1", 0x3B},
    {"f2", 0x3C},
    {"f3", 0x3D},
    {"f4", 0x3E},
    {"f5", 0x3F},
    {"f6", 0x40},
    {"f7", 0x41},
    {"f8", 0x42},
    {"f9", 0x43},
    {"f10", keyF10},
    {"f11", keyF11},
    {"f12", keyF12},
    {"up", keyUp},
    {"down", keyDown},
    {"left", keyLeft},
    {"right", keyRight},
    {"home", keyHome},
    {"end", keyEnd},
    {"pgup", keyPageUp},
    {"pgdn", keyPageDown},
    {"ins", keyInsert},
    {"del", keyDelete},
    {"pause", keyPause},
    {"printscreen", keyPrintScreen},
    {"kp0", keyKeypad0},
    {"kp1", keyKeypad1},
    {"kp2", keyKeypad2},
    {"kp3", keyKeypad3},
    {"kp4", keyKeypad4},
    {"kp5", keyKeypad5},
    {"kp6", keyKeypad6},
    {"kp7", keyKeypad7},
    {"kp8", keyKeypad8},
    {"kp9", keyKeypad9},
    {"kpperiod", keyKeypadPeriod},
    {"kpplus", keyKeypadPlus},
    {"kpminus", keyKeypadMinus},
    {"kpmultiply", keyKeypadMultiply},
    {"kpdivide", keyKeypadDivide},
    {"kpenter", keyKeypadEnter},
    {"oem102", keyNonUsBackslash},
};

}  // namespace

KeyCode keyCodeFromName(std::string_view name) {
    for (const NamedKey& k : namedKeys) {
        // The comparison covers the full length and is case-sensitive: "kp" does not find "kp7",
        // and "Esc" does not find "esc".
        if (name == k.name) return k.key;
    }
    return 0;
}

const char* keyNames() {
    // Built on the first call and kept until the program ends, so the pointer returned below stays
    // valid and callers must not free it.
    static const std::string list = [] {
        std::string s;
        for (const NamedKey& k : namedKeys) {
            // The string is empty just before the first name, so the list starts "esc, 1, 2" with
            // no separator in front or at the end.
            if (!s.empty()) s += ", ";
            s += k.name;
        }
        return s;
    }();
    return list.c_str();
}

}  // namespace machine
