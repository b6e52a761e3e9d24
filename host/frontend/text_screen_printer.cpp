// SPDX-License-Identifier: MIT
#include "host/frontend/text_screen_printer.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "machine/vga/cp437.h"
#include "machine/vga/vga.h"

namespace frontend {
namespace {

// The VGA's colour numbers (bit 0 blue, bit 1 green, bit 2 red) in ANSI's
// order (bit 0 red, bit 1 green, bit 2 blue).
constexpr int ansiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};
constexpr uint8_t attributeModeControl = 0x10;  // attribute controller index
constexpr uint8_t attributeBlinkEnable = 0x08;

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

// ANSI art's own colours: bold for the bright foregrounds, blink (or, in
// iCE colour, the bright background) for attribute bit 7.
std::string artSgr(uint8_t attribute) {
    std::string s = "\x1b[0;";
    if (attribute & 0x08) s += "1;";
    if (attribute & 0x80) s += "5;";
    s += std::to_string(30 + ansiColour[attribute & 7]) + ';' + std::to_string(40 + ansiColour[(attribute >> 4) & 7]) +
         'm';
    return s;
}

void putField(std::string& out, const char* text, size_t width) {
    size_t n = std::strlen(text);
    out.append(text, n < width ? n : width);
    if (n < width) out.append(width - n, ' ');
}

void put16(std::string& out, unsigned v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}

}  // namespace

TerminalStyle terminalStyleOf(int fd) {
    TerminalStyle style;
    const char* noColour = std::getenv("NO_COLOR");
    const char* term = std::getenv("TERM");
    bool terminal = isatty(fd) == 1;
    style.colour = terminal && !(noColour && *noColour) && !(term && std::strcmp(term, "dumb") == 0);
    winsize size{};
    if (terminal && ioctl(fd, TIOCGWINSZ, &size) == 0) style.columns = size.ws_col;
    return style;
}

std::string formatTextScreen(const uint8_t* cells, int columns, int rows, bool blink, bool colour, int cutAt) {
    std::string out;
    int shown = cutAt > 0 && cutAt < columns ? cutAt : columns;
    for (int row = 0; row < rows; ++row) {
        int current = -1;
        int end = shown;
        // Plain text has nothing to show in the blanks at a row's end.
        while (!colour && end > 0) {
            uint8_t c = cells[2 * (row * columns + end - 1)];
            if (c != ' ' && c != 0) break;
            --end;
        }
        for (int column = 0; column < end; ++column) {
            const uint8_t* cell = cells + 2 * (row * columns + column);
            if (colour && cell[1] != current) {
                current = cell[1];
                out += sgr(cell[1], blink);
            }
            // The character generator draws code 0 as a blank cell.
            char32_t c = cell[0] == 0 ? U' ' : machine::cp437ToUnicode(cell[0]);
            appendUtf8(out, c);
        }
        out += colour ? "\x1b[0m\n" : "\n";
    }
    return out;
}

std::string formatAnsiArt(const uint8_t* cells, int rows, bool blink) {
    constexpr int columns = 80;
    // A cell a reader leaves as it is when nothing is drawn there: a row's
    // trailing run of them is not written.
    auto untouched = [](const uint8_t* cell) { return cell[0] == ' ' && cell[1] == 0x0F; };
    std::string out = "\x1b[0m\x1b[2J";
    bool wrapped = false;  // the row before filled all 80 columns
    for (int row = 0; row < rows; ++row) {
        const uint8_t* line = cells + 2 * columns * row;
        int end = columns;
        while (end > 0 && untouched(line + 2 * (end - 1))) --end;
        // After a full row a viewer that wraps at once stands on this row and
        // one that waits (a terminal) still on the last; the next character
        // brings both to this row's start, so a row after a full one writes one.
        if (wrapped && end == 0) end = 1;
        int current = -1;
        for (int column = 0; column < end; ++column) {
            const uint8_t* cell = line + 2 * column;
            if (cell[1] != current) {
                current = cell[1];
                out += artSgr(cell[1]);
            }
            uint8_t c = cell[0];
            bool control = c == 0 || c == 0x09 || c == 0x0A || c == 0x0D || c == 0x1A || c == 0x1B;
            out += static_cast<char>(control ? ' ' : c);
        }
        wrapped = end == columns;
        // A full row wraps by itself: CR LF after it would leave an empty row
        // in every viewer that wraps at column 80.
        if (!wrapped && row + 1 < rows) out += "\x1b[0m\r\n";
    }
    out += "\x1b[0m";
    size_t contentBytes = out.size();
    out += '\x1a';
    // SAUCE: the record that art viewers read for the canvas size and flags.
    out += "SAUCE00";
    putField(out, "loader end screen", 35);
    putField(out, "", 20);  // author
    putField(out, "", 20);  // group
    putField(out, "", 8);   // date: left blank so the same run makes the same file
    for (int k = 0; k < 4; ++k) out += static_cast<char>((contentBytes >> (8 * k)) & 0xFF);
    out += '\x01';  // data type: character
    out += '\x01';  // file type: ANSi
    put16(out, columns);
    put16(out, static_cast<unsigned>(rows));
    put16(out, 0);
    put16(out, 0);
    out += '\0';  // no comment lines
    // Flags: iCE colour when bit 7 is a bright background; 9-pixel cells and
    // the 4:3 picture of the VGA's 720x400 text mode.
    out += static_cast<char>((blink ? 0 : 0x01) | 0x04 | 0x08);
    putField(out, "IBM VGA", 22);
    return out;
}

bool textScreenBlinks(const machine::Vga& vga) {
    return (vga.peekAttribute(attributeModeControl) & attributeBlinkEnable) != 0;
}

}  // namespace frontend
