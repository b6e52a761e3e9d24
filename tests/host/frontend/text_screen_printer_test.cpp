// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/frontend/text_screen_printer.h"

namespace {

TEST(TextScreenPrinter, ColoursAndCharactersOfASmallScreen) {
    // 3 x 2 cells: attribute changes within a row, a repeated attribute, CP437
    // graphics, a NUL cell, and a blinking cell.
    const uint8_t cells[] = {
        'A',  0x1F, 0xDB, 0x1F, 0xB0, 0x4E,  // white on blue twice, yellow on red
        0x00, 0x07, 0x03, 0x07, 'z',  0x8A,  // NUL is blank; 0x03 is a heart; bright green blinking on black
    };
    std::string out = frontend::formatTextScreen(cells, 3, 2);
    std::string want =
        "\x1b[0;97;44mA\u2588\x1b[0;93;41m\u2591\x1b[0m\n"
        "\x1b[0;37;40m \u2665\x1b[0;92;40;5mz\x1b[0m\n";
    EXPECT_EQ(out, want);
}

TEST(TextScreenPrinter, WithoutBlinkBit7IsABrightBackground) {
    const uint8_t cells[] = {'x', 0xF0, 'y', 0x9C};
    EXPECT_EQ(frontend::formatTextScreen(cells, 2, 1, false), "\x1b[0;30;107mx\x1b[0;91;104my\x1b[0m\n");
}

TEST(TextScreenPrinter, AFullScreenIsTwentyFiveLines) {
    uint8_t cells[4000];
    for (int i = 0; i < 2000; ++i) {
        cells[2 * i] = ' ';
        cells[2 * i + 1] = 0x07;
    }
    std::string out = frontend::formatTextScreen(cells);
    size_t lines = 0;
    for (char c : out) lines += c == '\n';
    EXPECT_EQ(lines, 25u);
    EXPECT_EQ(out.substr(out.size() - 5), "\x1b[0m\n");
}

TEST(TextScreenPrinter, PlainTextHasNoEscapesAndNoTrailingBlanks) {
    const uint8_t cells[] = {
        'A',  0x1F, 0xDB, 0x4E, ' ',  0x70,  // a blank with a background is still a blank in plain text
        0x00, 0x07, 0x03, 0x07, 0x00, 0x07,
    };
    EXPECT_EQ(frontend::formatTextScreen(cells, 3, 2, true, false), "A\u2588\n \u2665\n");
}

TEST(TextScreenPrinter, RowsAreCutToANarrowTerminal) {
    const uint8_t cells[] = {'a', 0x07, 'b', 0x1F, 'c', 0x07, 'd', 0x07};
    EXPECT_EQ(frontend::formatTextScreen(cells, 4, 1, true, true, 2), "\x1b[0;37;40ma\x1b[0;97;44mb\x1b[0m\n");
    EXPECT_EQ(frontend::formatTextScreen(cells, 4, 1, true, false, 3), "abc\n");
}

// Every character but the controls, in every attribute, round the screen;
// rows 24 and 25 blank, as the asset tool wants them.
std::vector<uint8_t> everyCellKind() {
    std::vector<uint8_t> cells(4000);
    for (int i = 0; i < 2000; ++i) {
        int row = i / 80;
        uint8_t c = static_cast<uint8_t>(0x20 + i % 224);
        cells[2 * i] = row < 23 ? c : ' ';
        cells[2 * i + 1] = row < 23 ? static_cast<uint8_t>(i * 7) : 0x0F;
    }
    return cells;
}

// The end screen as the loader exports it (--ansi): its 23 rows, read back by
// the asset tool to the same cells. Full rows wrap by themselves (no CR LF
// after them, which a viewer that wraps at column 80 would turn into an empty
// row); a short row ends in CR LF; an empty row after a full one still starts
// with a character, so viewers that wrap at once and terminals that wait
// agree on where it begins.
TEST(TextScreenPrinter, TheAnsiFileIsArtThatTheAssetToolReadsBackCellForCell) {
    std::vector<uint8_t> full = everyCellKind(), mixed = everyCellKind();
    for (int row : {3, 4, 9}) {  // row 3 empty after a full row, row 4 empty after an empty one
        for (int column = 0; column < 80; ++column) {
            mixed[2 * (row * 80 + column)] = ' ';
            mixed[2 * (row * 80 + column) + 1] = 0x0F;
        }
    }
    for (int column = 40; column < 80; ++column) mixed[2 * (10 * 80 + column)] = ' ', mixed[2 * (10 * 80 + column) + 1] = 0x0F;
    mixed[2 * (9 * 80 + 5)] = 'x';  // row 9: one character, then blanks
    for (const std::vector<uint8_t>* cells : {&full, &mixed}) {
        std::string art = frontend::formatAnsiArt(cells->data(), 23, true);
        // Ctrl-Z and a 128-byte SAUCE record: 80x23, its file size, blink.
        ASSERT_GT(art.size(), 129u);
        std::string sauce = art.substr(art.size() - 128);
        EXPECT_EQ(sauce.substr(0, 7), "SAUCE00");
        EXPECT_EQ(art[art.size() - 129], '\x1a');
        auto u16 = [&](size_t at) { return uint8_t(sauce[at]) | uint8_t(sauce[at + 1]) << 8; };
        EXPECT_EQ(u16(96), 80);
        EXPECT_EQ(u16(98), 23);
        EXPECT_EQ(uint32_t(u16(90)) | uint32_t(u16(92)) << 16, art.size() - 129);
        EXPECT_EQ(sauce[105] & 1, 0) << "bit 7 blinks";
        EXPECT_EQ(frontend::formatAnsiArt(cells->data(), 23, false)[art.size() - 128 + 105] & 1, 1) << "iCE colour";
        // Line ends: none in the art of full rows; in the other, one after each short row.
        size_t lineEnds = 0;
        for (size_t at = art.find("\r\n"); at != std::string::npos; at = art.find("\r\n", at + 1)) ++lineEnds;
        EXPECT_EQ(lineEnds, cells == &full ? 0u : 4u);  // rows 3, 4, 9 and 10

        char pattern[] = "/tmp/ansi_art_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        std::string dir = pattern;
        std::ofstream(dir + "/end.ans", std::ios::binary) << art;
        char self[4096];
        ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
        std::string tools(self, n > 0 ? static_cast<size_t>(n) : 0);
        tools = tools.substr(0, tools.rfind('/'));
        ASSERT_EQ(std::system((tools + "/ansi_to_bin " + dir + "/end.ans " + dir + "/end.bin >/dev/null").c_str()), 0);
        std::ifstream in(dir + "/end.bin", std::ios::binary);
        std::vector<uint8_t> back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_TRUE(back == *cells) << "the cells differ";
        std::system(("rm -rf " + dir).c_str());
    }
}

}  // namespace
