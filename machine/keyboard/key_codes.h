// How the machine names a key: its scan code set 1 make code, with 0xE000
// added for the keys that send an 0xE0 prefix (the 101-key additions). The
// key's release is the make code with bit 7 set. Pause, which sends
// E1 1D 45 E1 9D C5 on press and nothing on release, is keyPause.
#pragma once

#include <cstdint>

namespace machine {

using KeyCode = uint16_t;

constexpr KeyCode extendedKey = 0xE000;
constexpr KeyCode keyPause = 0xE11D;

constexpr KeyCode keyEscape = 0x01;
constexpr KeyCode keyEnter = 0x1C;
constexpr KeyCode keyLeftCtrl = 0x1D;
constexpr KeyCode keyLeftShift = 0x2A;
constexpr KeyCode keyRightShift = 0x36;
constexpr KeyCode keyLeftAlt = 0x38;
constexpr KeyCode keySpace = 0x39;
constexpr KeyCode keyCapsLock = 0x3A;
constexpr KeyCode keyNumLock = 0x45;
constexpr KeyCode keyScrollLock = 0x46;
constexpr KeyCode keyDelete = extendedKey | 0x53;
constexpr KeyCode keyRightCtrl = extendedKey | 0x1D;
constexpr KeyCode keyRightAlt = extendedKey | 0x38;

constexpr bool isExtended(KeyCode key) { return (key & 0xFF00) == extendedKey; }
constexpr uint8_t makeCode(KeyCode key) { return static_cast<uint8_t>(key & 0x7F); }

}  // namespace machine
