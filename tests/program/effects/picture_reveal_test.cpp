// SPDX-License-Identifier: MIT
// The reveal on a scripted ET4000: the screen is rebuilt from the logged bank
// writes and window stores, so any moment of the wipe can be looked at.
#include <gtest/gtest.h>

#include <vector>

#include "program/assets/assets.h"
#include "program/display/bank_routines.h"
#include "program/display/display_state.h"
#include "program/display/mode_control.h"
#include "program/effects/picture_reveal.h"
#include "program/loader/program.h"
#include "platform/backend.h"
#include "tests/support/scripted_vga.h"

namespace {

using testing_support::Access;
using testing_support::ScriptedCard;
using testing_support::ScriptedVga;

constexpr uint32_t pixelsPerStep = 480;

uint8_t pictureByte(uint16_t x, uint16_t y) { return assets::pictureBands[y / 96]->pixels[(y % 96) * 640 + x]; }

class Reveal : public ::testing::Test {
protected:
    Reveal() : vga(ScriptedCard::et4000()), bind(vga) {
        loader::startProgram();
        display::displayState.isTseng = 1;
        display::displayState.isEt4000 = 1;
        display::displayState.bankRoutine = display::bankEt4000;
        display::setGraphicsMode();
        vga.clear();
        effects::revealPicture();
    }

    // The screen after the first `stores` window stores; -1 marks a pixel
    // not written yet.
    std::vector<int> screenAfter(uint32_t stores) const {
        std::vector<int> screen(640 * 480, -1);
        uint32_t bankBase = 0, done = 0;
        for (const Access& a : vga.log) {
            if (a.kind == Access::Kind::out && a.port == 0x3CD) bankBase = uint32_t{a.value & 0x0Fu} * 65536;
            if (a.kind != Access::Kind::poke) continue;
            if (done++ == stores) break;
            const uint32_t at = bankBase + a.address.offset;
            if (at < screen.size()) screen[at] = a.value;
        }
        return screen;
    }

    ScriptedVga vga;
    platform::ScopedBinding bind;
};

TEST_F(Reveal, AfterStepSEvenBandsShowColumnsUpToSAndOddBandsFromTheRight) {
    for (uint16_t step : {uint16_t{0}, uint16_t{319}, uint16_t{639}}) {
        const std::vector<int> screen = screenAfter((step + 1u) * pixelsPerStep);
        for (uint16_t y = 0; y < 480; ++y) {
            const bool odd = (y / 96) % 2 == 1;
            for (uint16_t x = 0; x < 640; ++x) {
                const bool drawn = odd ? x >= 639 - step : x <= step;
                const int want = drawn ? pictureByte(x, y) : -1;
                ASSERT_EQ(screen[y * 640 + x], want) << "step " << step << " pixel " << x << "," << y;
            }
        }
    }
}

TEST_F(Reveal, EveryPixelWrittenOnceWithItsPictureByteAndFiveBanksPerColumn) {
    for (uint32_t at = 0; at < ScriptedVga::screenBytes; ++at) {
        ASSERT_EQ(vga.writesAt[at], 1) << at;
        ASSERT_EQ(vga.vram[at], pictureByte(static_cast<uint16_t>(at % 640), static_cast<uint16_t>(at / 640))) << at;
    }
    EXPECT_EQ(vga.texts({Access::Kind::poke}).size(), 307200u);
    // One selectBank per bank entered: 0 to 4 in every column, 640 columns.
    EXPECT_EQ(vga.texts({Access::Kind::cli}).size(), 3200u);
    // Nothing but bank changes and stores: no retrace wait, no key test.
    EXPECT_TRUE(vga.texts({Access::Kind::keyboardPeek, Access::Kind::videoBios}).empty());
    for (const Access& a : vga.log) {
        if (a.kind == Access::Kind::in) { ASSERT_NE(a.port, 0x3DA); }
    }
}

// A VGA that changes screenWidth right after the last pixel of one step, so
// the test sees which width each step's loop test reads.
class WidthChangingVga : public ScriptedVga {
public:
    WidthChangingVga(uint32_t afterStep, int16_t width)
        : ScriptedVga(ScriptedCard::et4000()), afterStep_(afterStep), width_(width) {}
    void pokeByte(platform::FarPtr address, uint8_t value) override {
        ScriptedVga::pokeByte(address, value);
        if (address.segment == 0xA000 && ++stores_ == (afterStep_ + 1) * pixelsPerStep)
            display::displayState.screenWidth = width_;
    }

private:
    uint32_t afterStep_;
    int16_t width_;
    uint32_t stores_ = 0;
};

// screenWidth is read afresh before every step, and the odd bands' column is
// counted down from the picture's fixed 640, not from screenWidth: on a
// 700-pixel-wide screen that narrows to 10 after step 9, exactly ten steps are
// drawn, the odd bands at columns 639 down to 630.
TEST(RevealWidth, EveryStepTestsTheCurrentWidthAndMirrorsFrom640) {
    WidthChangingVga vga(9, 10);
    platform::ScopedBinding bind(vga);
    loader::startProgram();
    display::displayState.isTseng = 1;
    display::displayState.isEt4000 = 1;
    display::displayState.bankRoutine = display::bankEt4000;
    display::setGraphicsMode();
    display::displayState.screenWidth = 700;
    vga.clear();
    effects::revealPicture();

    // Rebuild the 700-wide screen from the bank writes and stores.
    std::vector<int> screen(700 * 480, -1);
    uint32_t bankBase = 0, stores = 0;
    for (const Access& a : vga.log) {
        if (a.kind == Access::Kind::out && a.port == 0x3CD) bankBase = uint32_t{a.value & 0x0Fu} * 65536;
        if (a.kind != Access::Kind::poke) continue;
        ++stores;
        const uint32_t at = bankBase + a.address.offset;
        ASSERT_LT(at, screen.size());
        ASSERT_EQ(screen[at], -1) << "written twice: " << at;
        screen[at] = a.value;
    }
    EXPECT_EQ(stores, 10u * pixelsPerStep);
    for (uint16_t y = 0; y < 480; ++y) {
        const bool odd = (y / 96) % 2 == 1;
        for (uint16_t x = 0; x < 640; ++x) {
            if (odd ? x >= 630 : x <= 9) { ASSERT_EQ(screen[y * 700u + x], pictureByte(x, y)) << x << "," << y; }
        }
    }
}

}  // namespace
