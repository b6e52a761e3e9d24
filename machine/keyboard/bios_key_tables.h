// SPDX-License-Identifier: MIT
// The US keyboard BIOS's translation of a make code into the word it queues,
// scan<<8 | ASCII, for each state of the modifiers (IBM AT enhanced BIOS).
// A word of 0 means the combination gives no key. Words with ASCII E0h (grey
// keys) or a scan code above 84h exist only for the enhanced INT 16h calls.
#pragma once

#include <cstdint>

namespace machine {

struct KeyTranslation {
    uint16_t normal;
    uint16_t shift;
    uint16_t ctrl;
    uint16_t alt;
};

// For a make code 01h-58h without prefix; nullptr for codes outside.
const KeyTranslation* plainKeyTranslation(uint8_t make);
// For a make code behind E0 (grey cursor block, keypad Enter and /);
// nullptr for codes without a key of their own.
const KeyTranslation* extendedKeyTranslation(uint8_t make);

// Keypad 7-9, 4-6, 1-3, 0: their digit (Alt + digits types a character
// code); -1 for every other make code.
int keypadDigit(uint8_t make);
// Keys whose shift column is chosen by Num Lock XOR Shift (the keypad).
bool isKeypadKey(uint8_t make);
// Keys whose shift column is chosen by Caps Lock XOR Shift (the letters).
bool isLetterKey(uint8_t make);

}  // namespace machine
