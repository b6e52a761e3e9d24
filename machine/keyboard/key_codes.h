// SPDX-License-Identifier: MIT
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
constexpr KeyCode key1 = 0x02;  // 1..9 are 0x02..0x0A, 0 is 0x0B
constexpr KeyCode key0 = 0x0B;
constexpr KeyCode keyMinus = 0x0C;
constexpr KeyCode keyEquals = 0x0D;
constexpr KeyCode keyBackspace = 0x0E;
constexpr KeyCode keyTab = 0x0F;
constexpr KeyCode keyQ = 0x10;
constexpr KeyCode keyW = 0x11;
constexpr KeyCode keyE = 0x12;
constexpr KeyCode keyR = 0x13;
constexpr KeyCode keyT = 0x14;
constexpr KeyCode keyY = 0x15;
constexpr KeyCode keyU = 0x16;
constexpr KeyCode keyI = 0x17;
constexpr KeyCode keyO = 0x18;
constexpr KeyCode keyP = 0x19;
constexpr KeyCode keyLeftBracket = 0x1A;
constexpr KeyCode keyRightBracket = 0x1B;
constexpr KeyCode keyEnter = 0x1C;
constexpr KeyCode keyLeftCtrl = 0x1D;
constexpr KeyCode keyA = 0x1E;
constexpr KeyCode keyS = 0x1F;
constexpr KeyCode keyD = 0x20;
constexpr KeyCode keyF = 0x21;
constexpr KeyCode keyG = 0x22;
constexpr KeyCode keyH = 0x23;
constexpr KeyCode keyJ = 0x24;
constexpr KeyCode keyK = 0x25;
constexpr KeyCode keyL = 0x26;
constexpr KeyCode keySemicolon = 0x27;
constexpr KeyCode keyQuote = 0x28;
constexpr KeyCode keyBackquote = 0x29;
constexpr KeyCode keyLeftShift = 0x2A;
constexpr KeyCode keyBackslash = 0x2B;
constexpr KeyCode keyZ = 0x2C;
constexpr KeyCode keyX = 0x2D;
constexpr KeyCode keyC = 0x2E;
constexpr KeyCode keyV = 0x2F;
constexpr KeyCode keyB = 0x30;
constexpr KeyCode keyN = 0x31;
constexpr KeyCode keyM = 0x32;
constexpr KeyCode keyComma = 0x33;
constexpr KeyCode keyPeriod = 0x34;
constexpr KeyCode keySlash = 0x35;
constexpr KeyCode keyRightShift = 0x36;
constexpr KeyCode keyKeypadMultiply = 0x37;
constexpr KeyCode keyLeftAlt = 0x38;
constexpr KeyCode keySpace = 0x39;
constexpr KeyCode keyCapsLock = 0x3A;
constexpr KeyCode keyF1 = 0x3B;  // F1..F10 are 0x3B..0x44
constexpr KeyCode keyF10 = 0x44;
constexpr KeyCode keyNumLock = 0x45;
constexpr KeyCode keyScrollLock = 0x46;
constexpr KeyCode keyKeypad7 = 0x47;
constexpr KeyCode keyKeypad8 = 0x48;
constexpr KeyCode keyKeypad9 = 0x49;
constexpr KeyCode keyKeypadMinus = 0x4A;
constexpr KeyCode keyKeypad4 = 0x4B;
constexpr KeyCode keyKeypad5 = 0x4C;
constexpr KeyCode keyKeypad6 = 0x4D;
constexpr KeyCode keyKeypadPlus = 0x4E;
constexpr KeyCode keyKeypad1 = 0x4F;
constexpr KeyCode keyKeypad2 = 0x50;
constexpr KeyCode keyKeypad3 = 0x51;
constexpr KeyCode keyKeypad0 = 0x52;
constexpr KeyCode keyKeypadPeriod = 0x53;
constexpr KeyCode keySysRq = 0x54;           // what Print Screen sends while Alt is held
constexpr KeyCode keyNonUsBackslash = 0x56;  // the 102-key keyboard's extra key beside left Shift
constexpr KeyCode keyF11 = 0x57;
constexpr KeyCode keyF12 = 0x58;

constexpr KeyCode keyKeypadEnter = extendedKey | 0x1C;
constexpr KeyCode keyRightCtrl = extendedKey | 0x1D;
constexpr KeyCode keyKeypadDivide = extendedKey | 0x35;
constexpr KeyCode keyPrintScreen = extendedKey | 0x37;
constexpr KeyCode keyRightAlt = extendedKey | 0x38;
constexpr KeyCode keyHome = extendedKey | 0x47;
constexpr KeyCode keyUp = extendedKey | 0x48;
constexpr KeyCode keyPageUp = extendedKey | 0x49;
constexpr KeyCode keyLeft = extendedKey | 0x4B;
constexpr KeyCode keyRight = extendedKey | 0x4D;
constexpr KeyCode keyEnd = extendedKey | 0x4F;
constexpr KeyCode keyDown = extendedKey | 0x50;
constexpr KeyCode keyPageDown = extendedKey | 0x51;
constexpr KeyCode keyInsert = extendedKey | 0x52;
constexpr KeyCode keyDelete = extendedKey | 0x53;

// Bytes of the set 1 stream that are not make or break codes of a key.
constexpr uint8_t scanPrefixE0 = 0xE0;
constexpr uint8_t scanPrefixE1 = 0xE1;
constexpr uint8_t scanBreakBit = 0x80;

constexpr bool isExtended(KeyCode key) { return (key & 0xFF00) == extendedKey; }
constexpr uint8_t makeCode(KeyCode key) { return static_cast<uint8_t>(key & 0x7F); }

}  // namespace machine
