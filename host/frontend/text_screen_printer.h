// SPDX-License-Identifier: MIT
// The text screen as a terminal shows it: each cell's CP437 character as UTF-8,
// in colour (each attribute as ANSI colours, reset at the end of every row so
// no background runs on past the last column) or as plain text; and the
// screen as an ANSI art file, as the BBS world keeps such screens.
#pragma once

#include <cstdint>
#include <string>

namespace machine {
class Vga;
}

namespace frontend {

// How standard output should show the screen: colour only on a terminal
// whose TERM is not "dumb" and while NO_COLOR is unset or empty; `columns`
// is the terminal's width, 0 when not a terminal (nothing is cut).
struct TerminalStyle {
    bool colour = true;
    int columns = 0;
};
TerminalStyle terminalStyleOf(int fd);

// `cells` holds rows x columns (character, attribute) byte pairs, as text
// memory does. With `blink` (the BIOS default in mode 3) attribute bit 7
// makes the character blink over one of the eight dark backgrounds; without
// it, bit 7 selects the eight bright backgrounds. Plain text leaves out the
// blanks at the end of each row. With `cutAt` above 0, rows are cut to that
// many columns.
std::string formatTextScreen(const uint8_t* cells, int columns = 80, int rows = 25, bool blink = true,
                             bool colour = true, int cutAt = 0);

// `rows` rows of 80 cells as ANSI art that reads back to the same cells, in
// the asset tool and in other viewers: CP437 bytes, colours as ESC[...m, a row
// ended by CR LF unless it fills all 80 columns (it then wraps by itself),
// trailing blanks of attribute 0x0F left out; then Ctrl-Z and a SAUCE record
// (80 columns, `rows` rows, and the iCE-colour flag when bit 7 means a bright
// background). Codes a viewer would take as controls (NUL, TAB, LF, CR, ESC,
// Ctrl-Z) are written as blanks.
std::string formatAnsiArt(const uint8_t* cells, int rows, bool blink);

// Whether the VGA's attribute bit 7 blinks now (Attribute Mode Control bit 3).
bool textScreenBlinks(const machine::Vga& vga);

}  // namespace frontend
