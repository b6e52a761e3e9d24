/*
 * Turns character and attribute pairs into a string of UTF-8 text and ANSI escape sequences.
 * formatTextScreen walks the cells row by row and calls sgr for a colour sequence only where a row
 * starts or the attribute changes.
 */
#include "frontend/text_screen_printer.h"

#include "machine/vga/cp437.h"

namespace frontend {
namespace {

// The VGA's colour numbers (bit 0 blue, bit 1 green, bit 2 red) in ANSI's
// order (bit 0 red, bit 1 green, bit 2 blue).
constexpr int ansiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// U+2588 takes the three-byte branch and becomes E2 96 88.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Attribute 0x9E with blink gives the codes 0;93;44;5. Without blink, bit 7 joins the background
// and gives 0;93;104. The leading 0 clears a blink left by the cell before.
std::string sgr(uint8_t attribute, bool blink) {
    int foreground = attribute & 0x0F;
    int background = (attribute >> 4) & (blink ? 0x07 : 0x0F);
    std::string s = "\x1b[0;";
    s += std::to_string((foreground & 8 ? 90 : 30) + ansiColour[foreground & 7]);
    s += ';';
    s += std::to_string((background & 8 ? 100 : 40) + ansiColour[background & 7]);
    if (blink && (attribute & 0x80)) s += ";5";
    s += 'm';
    return s;
}

}  // namespace

std::string formatTextScreen(const uint8_t* cells, int columns, int rows, bool blink) {
    std::string out;
    for (int row = 0; row < rows; ++row) {
        // No byte equals -1, so each row starts with its own colour sequence, which it needs after
        // the reset that ended the row above.
        int current = -1;
        for (int column = 0; column < columns; ++column) {
            const uint8_t* cell = cells + 2 * (row * columns + column);
            if (cell[1] != current) {
                current = cell[1];
                out += sgr(cell[1], blink);
            }
            // The character generator draws code 0 as a blank cell.
            char32_t c = cell[0] == 0 ? U' ' : machine::cp437ToUnicode(cell[0]);
            appendUtf8(out, c);
        }
        out += "\x1b[0m\n";
    }
    return out;
}

}  // namespace frontend
