// An 80x25 text screen being filled from ANSI art or a raw BIN dump.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ansi {

constexpr int columns = 80;
constexpr int rows = 25;
constexpr int firstHiddenRow = 23;      // rows 23 and 24 never come into view
constexpr uint8_t blankAttribute = 0x0F;  // bright white on black
constexpr uint8_t space = 0x20;

struct Screen {
    // (character, attribute) per cell, row after row: the text memory layout.
    std::vector<uint8_t> cells = std::vector<uint8_t>(columns * rows * 2, 0);
    Screen() {
        for (int i = 0; i < columns * rows; ++i) cells[2 * i] = space, cells[2 * i + 1] = blankAttribute;
    }
    uint8_t& character(int row, int column) { return cells[(row * columns + column) * 2]; }
    uint8_t& attribute(int row, int column) { return cells[(row * columns + column) * 2 + 1]; }
    uint8_t character(int row, int column) const { return cells[(row * columns + column) * 2]; }
    uint8_t attribute(int row, int column) const { return cells[(row * columns + column) * 2 + 1]; }
};

// The input up to its end-of-file mark (Ctrl-Z) or SAUCE record, if any.
std::vector<uint8_t> withoutSauce(const std::vector<uint8_t>& bytes);

// Interpret ANSI art: CP437 text with CSI sequences. Returns an empty string on
// success, otherwise what is wrong and where.
std::string interpretAnsi(const std::vector<uint8_t>& text, Screen& screen);

// A raw BIN: exactly 4,000 bytes of (character, attribute) cells.
std::string interpretBin(const std::vector<uint8_t>& bytes, Screen& screen);

// Rows 23 and 24 must show nothing: spaces on a black background. They are
// then stored as spaces with attribute 0x0F.
std::string checkHiddenRows(Screen& screen);

}  // namespace ansi
