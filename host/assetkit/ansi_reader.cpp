// SPDX-License-Identifier: MIT
// ANSI art as the BBS terminals of the time drew it: printable bytes go to the
// cursor and move it right; a character that would land past column 80 wraps
// to the next row first (the cursor waits at the edge until then, so a full
// row followed by CR LF does not leave an empty row); CR returns to column 0;
// LF goes down a row (and, since most art files end lines with CR LF or plain
// LF, also to column 0); ESC [ params m sets colours (0 reset, 1 bold = bright
// foreground, 5 blink, 22/25 their opposites, 30-37/39 foreground, 40-47/49
// background); ESC [ n A/B/C/D move the cursor and stop at the screen's edges,
// as ANSI.SYS does; ESC [ r;c H or f places it; ESC [ s/u save and restore
// it; ESC [ 2J clears; ESC [ K clears to the end of the row; ESC [ ?33 h
// switches iCE colours on.
// The canvas is as tall as the art, as art viewers draw it (LF below the last
// row goes on down instead of scrolling; ESC[r;cH counts from the canvas's
// top): art packs hold screens of 30, 40 or hundreds of rows. Only the 23 rows
// that the end screen shows are kept; of the others only whether they hold
// something, for the note of what is cut. An escape keeps at most 16
// parameters (real art uses at most five), so no escape costs memory.
#include <string>

#include "host/assetkit/text_screen.h"

namespace ansi {
namespace {

constexpr uint8_t escape = 0x1B;
constexpr uint8_t endOfFile = 0x1A;
constexpr uint8_t carriageReturn = 0x0D;
constexpr uint8_t lineFeed = 0x0A;
constexpr uint8_t tab = 0x09;
constexpr int largestParameter = 9999;
constexpr size_t mostParameters = 16;
constexpr int iceColoursMode = 33;

constexpr size_t sauceBytes = 128;
constexpr size_t sauceDataTypeAt = 94, sauceTInfo1At = 96, sauceTInfo2At = 98, sauceCommentsAt = 104,
                 sauceFlagsAt = 105;
constexpr uint8_t sauceCharacterType = 1, sauceBinaryTextType = 5;
constexpr size_t sauceFileTypeAt = 95;  // of BinaryText: half the width
constexpr size_t commentLineBytes = 64, commentIdBytes = 5;

// ANSI colour numbers (red = 1, green = 2, blue = 4) to VGA attribute colours
// (blue = 1, green = 2, red = 4).
constexpr uint8_t vgaColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

struct Pen {
    uint8_t foreground = 7, background = 0;
    bool bold = false, blink = false;
    uint8_t attribute() const {
        return static_cast<uint8_t>((blink ? 0x80 : 0) | (background << 4) | (bold ? 0x08 : 0) | foreground);
    }
};

std::string where(int row, int column) {
    return " at row " + std::to_string(row + 1) + ", column " + std::to_string(column + 1);
}

int clamp(int value, int low, int high) { return value < low ? low : value > high ? high : value; }

// The file without its SAUCE record and comment block; `sauce` filled in.
size_t endBeforeSauce(const std::vector<uint8_t>& bytes, Sauce& sauce) {
    size_t end = bytes.size();
    if (end < sauceBytes || std::string(bytes.end() - sauceBytes, bytes.end() - sauceBytes + 7) != "SAUCE00")
        return end;
    const uint8_t* record = bytes.data() + end - sauceBytes;
    end -= sauceBytes;
    sauce.present = true;
    if (record[sauceDataTypeAt] == sauceBinaryTextType) sauce.width = 2 * record[sauceFileTypeAt];
    if (record[sauceDataTypeAt] == sauceCharacterType) {
        sauce.width = record[sauceTInfo1At] | record[sauceTInfo1At + 1] << 8;
        sauce.height = record[sauceTInfo2At] | record[sauceTInfo2At + 1] << 8;
        sauce.iceColours = (record[sauceFlagsAt] & 0x01) != 0;
    }
    size_t comments = record[sauceCommentsAt];
    size_t block = commentIdBytes + commentLineBytes * comments;
    if (comments > 0 && end >= block &&
        std::string(bytes.begin() + (end - block), bytes.begin() + (end - block) + commentIdBytes) == "COMNT")
        end -= block;
    return end;
}

}  // namespace

Content ansiContent(const std::vector<uint8_t>& file) {
    Content out;
    size_t end = endBeforeSauce(file, out.sauce);
    for (size_t i = 0; i < end; ++i) {
        if (file[i] == endOfFile) {
            end = i;
            break;
        }
    }
    out.bytes.assign(file.begin(), file.begin() + end);
    return out;
}

Content binContent(const std::vector<uint8_t>& file) {
    Content out;
    size_t end = endBeforeSauce(file, out.sauce);
    // A SAUCE record is written behind an end-of-file mark; the cells before it are data.
    if (out.sauce.present && end % (columns * 2) == 1 && file[end - 1] == endOfFile) --end;
    out.bytes.assign(file.begin(), file.begin() + end);
    return out;
}

AnsiResult interpretAnsi(const std::vector<uint8_t>& text, int firstRow, Screen& screen) {
    AnsiResult result;
    auto fail = [&](std::string message) {
        result.error = std::move(message);
        return result;
    };
    const int lastRow = tallestArt - 1;
    auto kept = [firstRow](int row) { return row >= firstRow && row < firstRow + shownRows; };
    auto put = [&](int row, int column, uint8_t character, uint8_t attribute) {
        if (cellShows(character, attribute)) result.drawn.add(row);
        if (!kept(row)) return;
        screen.character(row - firstRow, column) = character;
        screen.attribute(row - firstRow, column) = attribute;
    };
    Pen pen;
    // The cursor: column may reach `columns`, where it waits for the next
    // character to wrap.
    int row = 0, column = 0, savedRow = 0, savedColumn = 0;
    size_t i = 0;
    while (i < text.size()) {
        uint8_t b = text[i++];
        if (b == escape) {
            if (i >= text.size() || text[i] != '[') return fail("an escape not followed by '['" + where(row, column));
            ++i;
            int params[mostParameters];
            size_t count = 0;
            int value = -1;
            bool privateMode = false;
            auto keep = [&](int v) {
                if (count < mostParameters) params[count++] = v;
            };
            while (i < text.size() && ((text[i] >= '0' && text[i] <= '9') || text[i] == ';' || text[i] == '?')) {
                if (text[i] == ';') {
                    keep(value < 0 ? 0 : value);
                    value = -1;
                } else if (text[i] == '?') {
                    privateMode = true;
                } else {
                    value = (value < 0 ? 0 : value) * 10 + (text[i] - '0');
                    if (value > largestParameter)
                        return fail("a number too large in an escape sequence" + where(row, column));
                }
                ++i;
            }
            if (value >= 0 || count > 0) keep(value < 0 ? 0 : value);
            if (i >= text.size()) return fail("an escape sequence cut off at the end of the file");
            uint8_t command = text[i++];
            int n = count == 0 || params[0] == 0 ? 1 : params[0];
            switch (command) {
                case 'm':
                    if (count == 0) params[count++] = 0;
                    for (size_t k = 0; k < count; ++k) {
                        int p = params[k];
                        if (p == 0) pen = Pen{};
                        else if (p == 1) pen.bold = true;
                        else if (p == 5) pen.blink = true;
                        else if (p == 22) pen.bold = false;
                        else if (p == 25) pen.blink = false;
                        else if (p >= 30 && p <= 37) pen.foreground = vgaColour[p - 30];
                        else if (p == 39) pen.foreground = 7;
                        else if (p >= 40 && p <= 47) pen.background = vgaColour[p - 40];
                        else if (p == 49) pen.background = 0;
                    }
                    break;
                // Moves stop at the canvas's edges: n is at most 9999, so none overflows.
                case 'A': row = clamp(row - n, 0, lastRow); break;
                case 'B': row = clamp(row + n, 0, lastRow); break;
                case 'C': column = clamp(column + n, 0, columns - 1); break;
                case 'D': column = clamp(clamp(column, 0, columns - 1) - n, 0, columns - 1); break;
                case 'H':
                case 'f':
                    row = (count > 0 && params[0] > 0 ? params[0] : 1) - 1;
                    column = (count > 1 && params[1] > 0 ? params[1] : 1) - 1;
                    if (column >= columns) return fail("a cursor position beyond column 80" + where(row, column));
                    break;
                case 's': savedRow = row, savedColumn = column; break;
                case 'u': row = savedRow, column = savedColumn; break;
                case 'J':
                    if (count == 0 || params[0] != 2)
                        return fail("only ESC[2J clearing is supported" + where(row, column));
                    screen = Screen{};
                    result.drawn = ArtExtent{};
                    row = column = 0;
                    break;
                case 'K':
                    for (int x = column < columns ? column : columns - 1; x < columns; ++x)
                        put(row, x, space, pen.attribute());
                    break;
                case 'h':
                case 'l':
                    // Mode switches (line wrap, cursor) change nothing on the stored screen but iCE colours.
                    if (privateMode && count > 0 && params[0] == iceColoursMode) result.iceColours = command == 'h';
                    break;
                default:
                    return fail(std::string("an unsupported escape sequence ending in '") + static_cast<char>(command) +
                                "'" + where(row, column));
            }
            continue;
        }
        if (b == carriageReturn) {
            column = 0;
            continue;
        }
        if (b == lineFeed) {
            row = row < lastRow ? row + 1 : lastRow;
            column = 0;
            continue;
        }
        if (b == tab) {
            column = column + 8 - column % 8 > columns - 1 ? columns - 1 : column + 8 - column % 8;
            continue;
        }
        if (column >= columns) {
            column = 0;
            row = row < lastRow ? row + 1 : lastRow;
        }
        put(row, column, b, pen.attribute());
        ++column;
    }
    return result;
}

std::string interpretBin(const std::vector<uint8_t>& bytes, int firstRow, Screen& screen, ArtExtent& drawn) {
    constexpr size_t rowBytes = columns * 2;
    if (bytes.empty() || bytes.size() % rowBytes != 0)
        return "a BIN screen is rows of 80 cells, 160 bytes each (4,000 for 80x25), and this one is " +
               std::to_string(bytes.size()) + " bytes";
    const int artRows = static_cast<int>(bytes.size() / rowBytes);
    for (int row = 0; row < artRows; ++row) {
        for (int column = 0; column < columns; ++column) {
            const uint8_t* cell = &bytes[static_cast<size_t>(row) * rowBytes + 2 * static_cast<size_t>(column)];
            if (cellShows(cell[0], cell[1])) drawn.add(row);
            if (row >= firstRow && row < firstRow + shownRows) {
                screen.character(row - firstRow, column) = cell[0];
                screen.attribute(row - firstRow, column) = cell[1];
            }
        }
    }
    return "";
}

bool cellShows(uint8_t character, uint8_t attribute) {
    return !((character == space || character == 0) && (attribute & 0x70) == 0);
}

int cellsWithAttributeBit7(const Screen& screen) {
    int count = 0;
    for (int row = 0; row < firstHiddenRow; ++row)
        for (int column = 0; column < columns; ++column) count += (screen.attribute(row, column) & 0x80) != 0;
    return count;
}

}  // namespace ansi
