#include <gtest/gtest.h>

#include <string>

#include "frontend/text_screen_printer.h"

namespace {

TEST(TextScreenPrinter, ColoursAndCharactersOfASmallScreen) {
    // 3 x 2 cells: attribute changes within a row, a repeated attribute, CP437
    // graphics, a NUL cell, and a blinking cell.
    const uint8_t cells[] = {
        'A', 0x1F, 0xDB, 0x1F, 0xB0, 0x4E,   // white on blue twice, yellow on red
        0x00, 0x07, 0x03, 0x07, 'z', 0x8A,   // NUL is blank; 0x03 is a heart; bright green blinking on black
    };
    std::string out = frontend::formatTextScreen(cells, 3, 2);
    std::string want =
        "\x1b[0;97;44mA\u2588\x1b[0;93;41m\u2591\x1b[0m\n"
        "\x1b[0;37;40m \u2665\x1b[0;92;40;5mz\x1b[0m\n";
    EXPECT_EQ(out, want);
}

TEST(TextScreenPrinter, WithoutBlinkBit7IsABrightBackground) {
    const uint8_t cells[] = {'x', 0xF0, 'y', 0x9C};
    EXPECT_EQ(frontend::formatTextScreen(cells, 2, 1, false),
              "\x1b[0;30;107mx\x1b[0;91;104my\x1b[0m\n");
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

}  // namespace
