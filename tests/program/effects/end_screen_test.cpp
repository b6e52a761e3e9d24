// SPDX-License-Identifier: MIT
// The slide into text memory, rebuilt frame by frame from the logged stores.
#include <gtest/gtest.h>

#include <vector>

#include "program/assets/assets.h"
#include "program/effects/end_screen.h"
#include "program/loader/program.h"
#include "platform/backend.h"
#include "tests/support/scripted_vga.h"

namespace {

using testing_support::Access;
using testing_support::ScriptedCard;
using testing_support::ScriptedVga;

constexpr uint32_t textBase = 0xB8000;
constexpr uint32_t textBytes = 16384;
constexpr uint8_t untouched = 0xEE;

class EndScreen : public ::testing::Test {
protected:
    EndScreen() : vga(ScriptedCard{}), bind(vga) {
        loader::startProgram();
        std::fill(vga.memory.begin() + textBase, vga.memory.begin() + textBase + textBytes, untouched);
        effects::slideEndScreen();
    }
    ScriptedVga vga;
    platform::ScopedBinding bind;
};

TEST_F(EndScreen, TwentyTwoFramesEachAfterItsOwnRetrace) {
    EXPECT_EQ(vga.retraceEnds, 22u);
    // Replay: frame f's 4000 stores all come after f retraces ended, and the
    // first frame puts the whole screen at 3680.
    uint32_t ends = 0, stores = 0;
    bool lastHigh = false;
    std::vector<uint8_t> text(textBytes, untouched);
    for (const Access& a : vga.log) {
        if (a.kind == Access::Kind::in && a.port == 0x3DA) {
            const bool high = (a.value & 0x08) != 0;
            if (lastHigh && !high) ++ends;
            lastHigh = high;
        }
        if (a.kind != Access::Kind::poke) continue;
        ASSERT_EQ(a.address.segment, 0xB800);
        ASSERT_GE(a.address.offset, 320);
        ASSERT_LE(a.address.offset, 7679);
        ASSERT_EQ(ends, stores / 4000 + 1) << "store " << stores;
        text[a.address.offset] = static_cast<uint8_t>(a.value);
        if (++stores == 4000) {
            EXPECT_TRUE(std::equal(assets::textScreen.cells, assets::textScreen.cells + 4000, text.begin() + 3680));
            EXPECT_TRUE(std::all_of(text.begin(), text.begin() + 3680, [](uint8_t v) { return v == untouched; }));
        }
    }
    EXPECT_EQ(stores, 22u * 4000u);
}

TEST_F(EndScreen, FinalPictureHasRowsZeroTo22OnScreenRows2To24) {
    const uint8_t* text = vga.memory.data() + textBase;
    EXPECT_TRUE(std::equal(assets::textScreen.cells, assets::textScreen.cells + 4000, text + 320));
    EXPECT_TRUE(std::all_of(text, text + 320, [](uint8_t v) { return v == untouched; }));
    EXPECT_TRUE(std::all_of(text + 7680, text + textBytes, [](uint8_t v) { return v == untouched; }));
    // Only the copy: no BIOS call, no port but the status port.
    EXPECT_TRUE(vga.texts({Access::Kind::videoBios, Access::Kind::out, Access::Kind::outWord}).empty());
}

// Frame f (0 to 21) copies the whole text screen, in ascending order, to
// text memory from 3680 - 160 f: one row higher each frame, 320 at the last.
TEST_F(EndScreen, EachFrameCopiesTheWholeScreenOneRowHigher) {
    uint32_t n = 0;
    for (const Access& a : vga.log) {
        if (a.kind != Access::Kind::poke) continue;
        const uint32_t frame = n / 4000, byte = n % 4000;
        ASSERT_EQ(a.address.offset, 3680 - 160 * frame + byte) << "frame " << frame << " byte " << byte;
        ASSERT_EQ(a.value, assets::textScreen.cells[byte]) << "frame " << frame << " byte " << byte;
        ++n;
    }
    EXPECT_EQ(n, 22u * 4000u);
}

}  // namespace
