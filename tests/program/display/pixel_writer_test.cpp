// SPDX-License-Identifier: MIT
// putPixel on a scripted ET4000 whose window maps display memory by port
// 0x3CD: clipping, bank borders, the bank cache and the colour byte.
#include <gtest/gtest.h>

#include "program/display/bank_routines.h"
#include "program/display/display_state.h"
#include "program/display/mode_control.h"
#include "program/display/pixel_writer.h"
#include "program/loader/program.h"
#include "platform/backend.h"
#include "tests/support/scripted_vga.h"

namespace {

using testing_support::Access;
using testing_support::ScriptedCard;
using testing_support::ScriptedVga;

class PixelWriter : public ::testing::Test {
protected:
    PixelWriter() : vga(ScriptedCard::et4000()), bind(vga) {
        loader::startProgram();
        display::displayState.isTseng = 1;
        display::displayState.isEt4000 = 1;
        display::displayState.bankRoutine = display::bankEt4000;
    }
    void setMode() {
        display::setGraphicsMode();
        vga.clear();
    }
    size_t count(Access::Kind kind) const { return vga.texts({kind}).size(); }

    ScriptedVga vga;
    platform::ScopedBinding bind;
};

TEST_F(PixelWriter, BeforeAnyModeSetEveryCallIsDropped) {
    display::putPixel(0, 0, 7);
    display::putPixel(10, 10, 7);
    EXPECT_TRUE(vga.log.empty());
}

TEST_F(PixelWriter, OutsideTheScreenNothingIsWrittenAndTheBankStays) {
    setMode();
    display::putPixel(0, 0, 1);
    vga.clear();
    const int16_t outside[][2] = {{-1, 0}, {640, 0}, {0, -1}, {0, 480}, {-32768, 5}, {32767, 5}, {5, 32767}};
    for (const auto& xy : outside) display::putPixel(xy[0], xy[1], 9);
    EXPECT_TRUE(vga.log.empty());
    EXPECT_EQ(display::displayState.currentBank, 0);
}

struct Place {
    int16_t x, y;
    uint16_t bank, offset;
};

// The bank borders fall inside rows; the last pixel is bank 4, offset 0xAFFF.
const Place places[] = {{0, 0, 0, 0x0000},     {255, 102, 0, 0xFFFF}, {256, 102, 1, 0x0000}, {511, 204, 1, 0xFFFF},
                        {512, 204, 2, 0x0000}, {128, 307, 3, 0x0000}, {384, 409, 4, 0x0000}, {639, 479, 4, 0xAFFF}};

TEST_F(PixelWriter, AddressSplitsIntoBankAndOffset) {
    for (const Place& p : places) {
        setMode();
        display::putPixel(p.x, p.y, 0x5A);
        // The first call after a mode set always selects a bank, even bank 0.
        EXPECT_EQ(display::displayState.currentBank, p.bank) << p.x << "," << p.y;
        EXPECT_EQ(count(Access::Kind::cli), 1u);
        const auto pokes = vga.texts({Access::Kind::poke});
        ASSERT_EQ(pokes.size(), 1u);
        char text[32];
        std::snprintf(text, sizeof text, "poke a000:%04x 5a", p.offset);
        EXPECT_EQ(pokes[0], text);
        EXPECT_EQ(vga.vram[uint32_t{p.bank} * 65536 + p.offset], 0x5A);
    }
}

TEST_F(PixelWriter, SameBankAgainMakesNoBankChange) {
    setMode();
    display::putPixel(255, 102, 1);
    display::putPixel(0, 0, 2);
    display::putPixel(300, 50, 3);
    EXPECT_EQ(count(Access::Kind::cli), 1u);
    EXPECT_EQ(count(Access::Kind::out), 3u);  // KEY and segment, once
    display::putPixel(256, 102, 4);
    EXPECT_EQ(count(Access::Kind::cli), 2u);
    // A byte store in the shown bank leaves the interrupt flag alone.
    vga.clear();
    display::putPixel(257, 102, 5);
    EXPECT_EQ(vga.texts({Access::Kind::cli, Access::Kind::sti, Access::Kind::out}).size(), 0u);
}

TEST_F(PixelWriter, OnlyTheColourLowByteIsStored) {
    setMode();
    const uint16_t colours[] = {0x0080, 0xFF80, 0x12FF, 0xABC3};
    int16_t x = 0;
    for (uint16_t c : colours) display::putPixel(x++, 0, c);
    EXPECT_EQ(vga.vram[0], 0x80);
    EXPECT_EQ(vga.vram[1], 0x80);
    EXPECT_EQ(vga.vram[2], 0xFF);
    EXPECT_EQ(vga.vram[3], 0xC3);
}

}  // namespace
