// SPDX-License-Identifier: MIT
// The VGA's character generator is code page 437: these are the Unicode
// characters its 256 glyphs show.
#pragma once

#include <cstdint>

namespace machine {

// Code 0 gives U+0000 (the glyph is blank); 1-31 and 127 give the pictures the
// VGA draws for them (smileys, card suits, arrows, the house).
char32_t cp437ToUnicode(uint8_t code);

}  // namespace machine
