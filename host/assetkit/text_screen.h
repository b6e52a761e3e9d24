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
constexpr int shownRows = firstHiddenRow;  // the end screen is the art's rows that show: 23 of them
constexpr int tallestArt = 100'000;        // rows of a canvas; a cursor further down stays on the last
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

// Which rows of the whole art hold something (a character that is not a
// space, or a coloured background), counted from 0; -1 when none does.
struct ArtExtent {
    int firstDrawn = -1, lastDrawn = -1;
    void add(int row) {
        if (firstDrawn < 0 || row < firstDrawn) firstDrawn = row;
        if (row > lastDrawn) lastDrawn = row;
    }
};

struct AnsiResult {
    std::string error;        // empty when the art was read
    bool iceColours = false;  // the art switched iCE colours on (ESC[?33h)
    ArtExtent drawn;
};

// Interprets ANSI art (CP437 text with CSI sequences) on a canvas as tall as
// the art: its rows `firstRow` to `firstRow` + 22 become the screen's rows 0
// to 22, the end screen; rows 23 and 24 of `screen` are left blank.
AnsiResult interpretAnsi(const std::vector<uint8_t>& text, int firstRow, Screen& screen);

// A raw BIN: rows of 80 (character, attribute) cells, 160 bytes each, as many
// as the file holds; its rows from `firstRow` fill the screen's 0 to 22.
std::string interpretBin(const std::vector<uint8_t>& bytes, int firstRow, Screen& screen, ArtExtent& drawn);

// Whether a cell shows anything: a character that is not blank, or a background.
bool cellShows(uint8_t character, uint8_t attribute);

// Cells whose attribute has bit 7 set: blinking in the loader's text mode,
// a bright background where the art was drawn for iCE colours.
int cellsWithAttributeBit7(const Screen& screen);

}  // namespace ansi
