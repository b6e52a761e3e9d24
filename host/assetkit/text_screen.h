// SPDX-License-Identifier: MIT
// An 80x25 text screen being filled from ANSI art or a raw BIN dump.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ansi {

constexpr int columns = 80;
constexpr int rows = 25;
constexpr int firstHiddenRow = 23;        // rows 23 and 24 never come into view
constexpr uint8_t blankAttribute = 0x0F;  // bright white on black
constexpr uint8_t space = 0x20;
constexpr size_t screenBytes = columns * rows * 2;

struct Screen {
    // (character, attribute) per cell, row after row: the text memory layout.
    std::vector<uint8_t> cells = std::vector<uint8_t>(screenBytes, 0);
    Screen() {
        for (int i = 0; i < columns * rows; ++i) cells[2 * i] = space, cells[2 * i + 1] = blankAttribute;
    }
    uint8_t& character(int row, int column) { return cells[(row * columns + column) * 2]; }
    uint8_t& attribute(int row, int column) { return cells[(row * columns + column) * 2 + 1]; }
    uint8_t character(int row, int column) const { return cells[(row * columns + column) * 2]; }
    uint8_t attribute(int row, int column) const { return cells[(row * columns + column) * 2 + 1]; }
};

// What a SAUCE record at the end of a file says, as far as it matters here.
struct Sauce {
    bool present = false;
    bool iceColours = false;  // TFlags bit 0: attribute bit 7 is a bright background
    int width = 0;            // TInfo1 of a character file: columns, 0 when not given
    int height = 0;           // TInfo2: rows
};

// A file split into its content and its SAUCE record (and comment block).
struct Content {
    std::vector<uint8_t> bytes;
    Sauce sauce;
};

// ANSI text up to its end-of-file mark (Ctrl-Z) or SAUCE record, if any.
Content ansiContent(const std::vector<uint8_t>& file);
// A BIN dump without its SAUCE record and the Ctrl-Z before it; Ctrl-Z inside
// the cells is a character or attribute like any other.
Content binContent(const std::vector<uint8_t>& file);

struct AnsiResult {
    std::string error;        // empty when the art fits the screen
    bool iceColours = false;  // the art switched iCE colours on (ESC[?33h)
};

// Interpret ANSI art: CP437 text with CSI sequences.
AnsiResult interpretAnsi(const std::vector<uint8_t>& text, Screen& screen);

// A raw BIN: exactly 4,000 bytes of (character, attribute) cells.
std::string interpretBin(const std::vector<uint8_t>& bytes, Screen& screen);

// Rows 23 and 24 must show nothing: spaces on a black background. They are
// then stored as spaces with attribute 0x0F. The error names the rows that
// hold something.
std::string checkHiddenRows(Screen& screen);

// Cells whose attribute has bit 7 set: blinking in the loader's text mode,
// a bright background where the art was drawn for iCE colours.
int cellsWithAttributeBit7(const Screen& screen);

}  // namespace ansi
