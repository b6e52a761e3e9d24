// SPDX-License-Identifier: MIT
// Frames as the monitor shows them.
#include <gtest/gtest.h>

#include "machine/vga/cp437.h"
#include "machine/vga/font.h"
#include "machine/vga/frame.h"
#include "tests/machine/vga/vga_fixture.h"

namespace {

using machine::Frame;
using machine::Machine;
using machine::VideoCard;
using namespace vgatest;

// Reads one dot of a rendered frame, row by row from the top left, with no bounds check, so
// callers first assert the frame size or stay within the mode they set. The tests write through
// ports, BIOS calls and video memory, render a frame and compare dots here as red, green and blue
// in one number; the last two check the raw text copy and the character table instead.
uint32_t pixel(const Frame& f, int x, int y) { return f.pixels[static_cast<size_t>(y) * f.width + x]; }

TEST(Render, GraphicsPixelThroughTheDacWithSixToEightBitExpansion) {
    Machine m(configFor(VideoCard::et4000));
    int10(m, 0x002E);
    int10(m, 0x1010, 0x80, 0x2001, 0x3F00);  // entry 80h: red 3Fh, green 20h, blue 01h
    // Pixel (300, 200): address 128300, bank 1 offset 0xF52C.
    m.out(0x3CD, 0x11);
    m.writeByte(graphicsWindow + 0xF52C, 0x80);
    Frame f;
    m.vga().render(f);
    ASSERT_EQ(f.width, 640);
    ASSERT_EQ(f.height, 480);
    EXPECT_EQ(pixel(f, 300, 200), 0xFF8204u);  // 3Fh->FFh, 20h->82h, 01h->04h
    EXPECT_EQ(pixel(f, 301, 200), 0x000000u);
    // The pixel mask applies before the DAC.
    m.out(0x3C6, 0x7F);
    // Pixel value 80h masked with 7Fh gives 00h, so the same dot now takes the colour of entry 0,
    // though neither video memory nor entry 80h has changed.
    m.vga().render(f);
    EXPECT_EQ(pixel(f, 300, 200), 0x000000u);
}

TEST(Render, TextCellUsesTheFontAndTheAttributeColours) {
    Machine m;
    // Cells are two bytes, character then attribute, 80 to a row: row 3, column 4 is cell 244,
    // byte 488, and its dots start at x 36, y 48.
    m.writeByte(textWindow + 2 * (80 * 3 + 4), 'A');
    m.writeByte(textWindow + 2 * (80 * 3 + 4) + 1, 0x1E);  // yellow on blue
    Frame f;
    m.vga().render(f);
    ASSERT_EQ(f.width, 720);
    ASSERT_EQ(f.height, 400);
    const uint32_t yellow = 0xFFFF55, blue = 0x0000AA;
    const machine::VgaFont& font = machine::vgaFont();
    int on = 0;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 8; ++x) {
            // Font rows keep the leftmost dot in bit 8, so x = 7 reads bit 1 and bit 0 is left out
            // of this loop.
            bool dot = (font.rows['A'][y] >> (8 - x)) & 1;
            EXPECT_EQ(pixel(f, 4 * 9 + x, 3 * 16 + y), dot ? yellow : blue) << x << "," << y;
            on += dot;
        }
        EXPECT_EQ(pixel(f, 4 * 9 + 8, 3 * 16 + y), blue);  // the ninth column stays background
    }
    // Without this an empty glyph would pass, since the loop compares the frame only with the
    // font.
    EXPECT_GT(on, 20);
    EXPECT_EQ(pixel(f, 0, 0 + 16 * 0 + 8) & 0xFFFFFF, 0xAAAAAAu);  // the 'C' of the prompt has grey dots
}

TEST(Render, LineGraphicsRepeatTheEighthColumn) {
    Machine m;
    for (uint8_t c : {0xC4, 0xB3 /* not in C0-DF */}) {
        m.writeByte(textWindow + 2 * 800, c);
        m.writeByte(textWindow + 2 * 800 + 1, 0x07);
        m.writeByte(textWindow + 2 * 801, c);
        Frame f;
        m.vga().render(f);
        bool joined = false;
        // One lit row is enough, because a horizontal line crosses the ninth column on only part
        // of the cell's height.
        for (int y = 0; y < 16; ++y) joined |= pixel(f, 8, 10 * 16 + y) == 0xAAAAAA;
        EXPECT_EQ(joined, c == 0xC4) << int(c);
    }
}

TEST(Render, BlinkingCharactersAndCursorFollowTheFrameCount) {
    Machine m;
    m.writeByte(textWindow + 2 * 1000, 0xDB);  // full block, blinking
    m.writeByte(textWindow + 2 * 1000 + 1, 0x87);
    int10(m, 0x0200, 0, 0, 0x1400);  // cursor at row 20, column 0
    auto snapshot = [&] {
        Frame f;
        m.vga().render(f);
        return std::pair{pixel(f, 1000 % 80 * 9 + 3, 1000 / 80 * 16 + 3), pixel(f, 3, 20 * 16 + 14)};
    };
    int blockShown = 0, cursorShown = 0, frames = 64;
    // Half the samples must be lit wherever a blink starts, provided 64 frames hold a whole number
    // of its periods. Waiting for the count to change samples each frame once; the 1 ms step is
    // far shorter than a frame.
    for (int i = 0; i < frames; ++i) {
        auto [block, cursorLine] = snapshot();
        blockShown += block == 0xAAAAAA;
        cursorShown += cursorLine == 0xAAAAAA;
        uint64_t n = m.vga().frameCount();
        while (m.vga().frameCount() == n) m.spend(machine::nsPerMillisecond);
    }
    EXPECT_EQ(blockShown, frames / 2);
    EXPECT_EQ(cursorShown, frames / 2);
}

TEST(Render, PeekTextScreenShowsTheFirst4000Bytes) {
    Machine m;
    // Starts at row 2 (2 * 160 bytes) so the prompt's 'C' at byte 0 survives, and runs past byte
    // 4000 so that there is more text memory than the copy may take.
    for (uint32_t i = 320; i < 7680; ++i) m.writeByte(textWindow + i, static_cast<uint8_t>(i));
    uint8_t cells[4000];
    m.vga().peekTextScreen(cells);
    EXPECT_EQ(cells[0], 'C');
    EXPECT_EQ(cells[320], static_cast<uint8_t>(320));
    EXPECT_EQ(cells[3999], static_cast<uint8_t>(3999));
}

TEST(Cp437, KnownCharacters) {
    EXPECT_EQ(machine::cp437ToUnicode('A'), U'A');
    // Codes 01h and 7Fh are control codes in ASCII but have printable glyphs here.
    EXPECT_EQ(machine::cp437ToUnicode(0x01), U'\u263A');
    EXPECT_EQ(machine::cp437ToUnicode(0xC4), U'\u2500');
    EXPECT_EQ(machine::cp437ToUnicode(0xDB), U'\u2588');
    EXPECT_EQ(machine::cp437ToUnicode(0xE1), U'\u00DF');
    EXPECT_EQ(machine::cp437ToUnicode(0x7F), U'\u2302');
    EXPECT_EQ(machine::cp437ToUnicode(0xFF), U'\u00A0');
}

}  // namespace
