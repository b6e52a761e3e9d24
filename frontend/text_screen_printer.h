// The text screen as a terminal shows it: each cell's CP437 character as UTF-8
// and its attribute as ANSI colours, one line per row, colours reset at the
// end of every row (so no background runs on past the last column).
#pragma once

#include <cstdint>
#include <string>

namespace frontend {

// `cells` holds rows x columns (character, attribute) byte pairs, as text
// memory does. With `blink` (the BIOS default in mode 3) attribute bit 7
// makes the character blink over one of the eight dark backgrounds; without
// it, bit 7 selects the eight bright backgrounds.
std::string formatTextScreen(const uint8_t* cells, int columns = 80, int rows = 25, bool blink = true);

}  // namespace frontend
