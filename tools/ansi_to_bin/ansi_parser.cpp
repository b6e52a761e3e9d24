// ANSI art as the BBS terminals of the time drew it: printable bytes go to the
// cursor and move it right; CR returns to column 0; LF goes down a row (and,
// since most art files end lines with CR LF or plain LF, also to column 0);
// ESC [ params m sets colours (0 reset, 1 bold = bright foreground, 5 blink,
// 22/25 their opposites, 30-37/39 foreground, 40-47/49 background); ESC [ n
// A/B/C/D move the cursor; ESC [ r;c H or f places it; ESC [ s/u save and
// restore it; ESC [ 2J clears; ESC [ K clears to the end of the row.
// A character written past column 80 or below row 25 is an error: the screen
// is exactly 80x25 and art that relies on wrapping or scrolling would not look
// as drawn.
#include <string>

#include "text_screen.h"

namespace ansi {
namespace {

constexpr uint8_t escape = 0x1B;
constexpr uint8_t endOfFile = 0x1A;
constexpr uint8_t carriageReturn = 0x0D;
constexpr uint8_t lineFeed = 0x0A;
constexpr uint8_t tab = 0x09;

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

}  // namespace

std::vector<uint8_t> withoutSauce(const std::vector<uint8_t>& bytes) {
    size_t end = bytes.size();
    if (end >= 128 && std::string(bytes.end() - 128, bytes.end() - 121) == "SAUCE00") {
        end -= 128;
        int comments = bytes[bytes.size() - 128 + 104];
        size_t block = 5 + 64 * static_cast<size_t>(comments);
        if (comments > 0 && end >= block && std::string(bytes.begin() + (end - block), bytes.begin() + (end - block) + 5) == "COMNT")
            end -= block;
    }
    for (size_t i = 0; i < end; ++i) {
        if (bytes[i] == endOfFile) return std::vector<uint8_t>(bytes.begin(), bytes.begin() + i);
    }
    return std::vector<uint8_t>(bytes.begin(), bytes.begin() + end);
}

std::string interpretAnsi(const std::vector<uint8_t>& text, Screen& screen) {
    Pen pen;
    int row = 0, column = 0, savedRow = 0, savedColumn = 0;
    size_t i = 0;
    while (i < text.size()) {
        uint8_t b = text[i++];
        if (b == escape) {
            if (i >= text.size() || text[i] != '[') return "an escape not followed by '['" + where(row, column);
            ++i;
            std::vector<int> params;
            int value = -1;
            while (i < text.size() && ((text[i] >= '0' && text[i] <= '9') || text[i] == ';' || text[i] == '?')) {
                if (text[i] == ';') {
                    params.push_back(value < 0 ? 0 : value);
                    value = -1;
                } else if (text[i] != '?') {
                    value = (value < 0 ? 0 : value) * 10 + (text[i] - '0');
                    if (value > 9999) return "a number too large in an escape sequence" + where(row, column);
                }
                ++i;
            }
            if (value >= 0 || !params.empty()) params.push_back(value < 0 ? 0 : value);
            if (i >= text.size()) return "an escape sequence cut off at the end of the file";
            uint8_t command = text[i++];
            int n = params.empty() || params[0] == 0 ? 1 : params[0];
            switch (command) {
                case 'm':
                    if (params.empty()) params.push_back(0);
                    for (int p : params) {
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
                case 'A': row = row - n < 0 ? 0 : row - n; break;
                case 'B': row += n; break;
                case 'C': column = column + n > columns ? columns : column + n; break;
                case 'D': column = column - n < 0 ? 0 : column - n; break;
                case 'H':
                case 'f':
                    row = (params.size() > 0 && params[0] > 0 ? params[0] : 1) - 1;
                    column = (params.size() > 1 && params[1] > 0 ? params[1] : 1) - 1;
                    if (row >= rows || column >= columns) return "a cursor position outside 80x25" + where(row, column);
                    break;
                case 's': savedRow = row, savedColumn = column; break;
                case 'u': row = savedRow, column = savedColumn; break;
                case 'J':
                    if (params.empty() || params[0] != 2) return "only ESC[2J clearing is supported" + where(row, column);
                    screen = Screen{};
                    row = column = 0;
                    break;
                case 'K':
                    if (row >= rows) return "a row cleared below row 25" + where(row, column);
                    for (int x = column; x < columns; ++x) screen.character(row, x) = space, screen.attribute(row, x) = pen.attribute();
                    break;
                case 'h':
                case 'l':
                    break;  // mode switches (line wrap, cursor) change nothing on the stored screen
                default:
                    return std::string("an unsupported escape sequence ending in '") + static_cast<char>(command) + "'" +
                           where(row, column);
            }
            continue;
        }
        if (b == carriageReturn) { column = 0; continue; }
        if (b == lineFeed) { ++row; column = 0; continue; }
        if (b == tab) { column = column + 8 - column % 8 > columns ? columns : column + 8 - column % 8; continue; }
        if (row >= rows) return "text below row 25" + where(row, column);
        if (column >= columns) return "text beyond column 80" + where(row, column);
        screen.character(row, column) = b;
        screen.attribute(row, column) = pen.attribute();
        ++column;
    }
    return "";
}

std::string interpretBin(const std::vector<uint8_t>& bytes, Screen& screen) {
    if (bytes.size() != screen.cells.size())
        return "a BIN screen must be exactly 4000 bytes (80x25 cells), this one is " + std::to_string(bytes.size());
    screen.cells = bytes;
    return "";
}

std::string checkHiddenRows(Screen& screen) {
    for (int row = firstHiddenRow; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            uint8_t c = screen.character(row, column), a = screen.attribute(row, column);
            bool blank = (c == space || c == 0) && (a & 0x70) == 0;
            if (!blank) return "rows 24 and 25 must stay blank, but something is drawn" + where(row, column);
            screen.character(row, column) = space;
            screen.attribute(row, column) = blankAttribute;
        }
    }
    return "";
}

}  // namespace ansi
