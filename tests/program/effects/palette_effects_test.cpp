// SPDX-License-Identifier: MIT
// The DAC effects on a scripted VGA whose DAC auto-increments and whose
// retrace comes every fourth status read.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "program/assets/assets.h"
#include "program/effects/palette_effects.h"
#include "program/loader/loader_state.h"
#include "program/loader/program.h"
#include "platform/backend.h"
#include "tests/support/scripted_vga.h"

namespace {

using testing_support::Access;
using testing_support::ScriptedCard;
using testing_support::ScriptedVga;

// Each test gets a new scripted ET4000 card, a program start on it and a known palette in memory.
// The tests call an effect, then compare three things: the palette in memory, the card's DAC
// contents and the logged accesses.
class PaletteEffects : public ::testing::Test {
protected:
    // The factor 7 shares no divisor with 64, so any 64 consecutive bytes differ. The 48 bytes of
    // a 16-entry run therefore have no repeats, and a shift by any amount shows.
    PaletteEffects() : vga(ScriptedCard::et4000()), bind(vga) {
        loader::startProgram();
        // A palette whose every byte is its own: rotations are easy to see.
        for (uint16_t i = 0; i < assets::paletteBytes; ++i) assets::picturePalette.rgb[i] = static_cast<uint8_t>((i * 7) % 64);
    }
    // Collects the bytes sent to the DAC data port in log order, three per entry. Reads from the
    // same port are left out, so the fade's read-back does not mix with its writes.
    std::vector<uint8_t> dataWrites() const {
        std::vector<uint8_t> out;
        for (const Access& a : vga.log)
            if (a.kind == Access::Kind::out && a.port == 0x3C9) out.push_back(static_cast<uint8_t>(a.value));
        return out;
    }

    // Declared before the binding because members are built in this order and destroyed in
    // reverse: the card exists before it is bound and outlives the binding.
    ScriptedVga vga;
    platform::ScopedBinding bind;
};

TEST_F(PaletteEffects, LoadPaletteIsOneBiosBlockLoadOfAllEntries) {
    effects::loadPalette(assets::picturePalette, 256);
    const auto bios = vga.texts({Access::Kind::videoBios});
    ASSERT_EQ(bios.size(), 1u);
    // Function 0x1012 takes the first entry in BX and the count in CX, 0x0100 being 256. The
    // comparison stops at the "d" of DX, so the register value there is left open.
    EXPECT_EQ(bios[0].substr(0, 31), "int10 ax=1012 bx=0000 cx=0100 d");
    EXPECT_TRUE(std::equal(vga.dac, vga.dac + 768, assets::picturePalette.rgb));
    EXPECT_EQ(vga.portTexts().size(), 0u);
}

TEST_F(PaletteEffects, WaitRetraceReturnsAtTheEndOfTheRetraceUnderWay) {
    effects::waitRetrace();  // from the display period: 0, 0, 1, then 1, 0
    EXPECT_EQ(vga.statusReads, 5u);
    EXPECT_EQ(vga.retraceEnds, 1u);
    // The read counter is also the position in the status pattern. From 2 the next reads give 1,
    // 1, 0, so the wait ends after three reads, at 5.
    vga.statusReads = 2;  // next read is inside a retrace
    vga.lastStatusHigh = false;
    effects::waitRetrace();
    EXPECT_EQ(vga.statusReads, 5u);
    EXPECT_EQ(vga.retraceEnds, 2u);
}

TEST_F(PaletteEffects, OneCycleRotatesTheRunAndWritesItAfterARetrace) {
    const assets::Palette before = assets::picturePalette;
    effects::cyclePalette(234, 16, assets::picturePalette, loader::loaderState.cycleSwap);

    // The expected run is shifted down one entry: 234 takes the colour of 235, and 249, where (15
    // + 1) % 16 is 0, takes the old 234.
    std::array<uint8_t, 48> run{};
    for (uint16_t j = 0; j < 16; ++j)
        for (uint16_t c = 0; c < 3; ++c) run[j * 3 + c] = before.rgb[(234 + (j + 1) % 16) * 3 + c];
    EXPECT_TRUE(std::equal(run.begin(), run.end(), assets::picturePalette.rgb + 234 * 3));
    EXPECT_TRUE(std::equal(before.rgb, before.rgb + 234 * 3, assets::picturePalette.rgb));
    EXPECT_TRUE(std::equal(before.rgb + 250 * 3, before.rgb + 768, assets::picturePalette.rgb + 250 * 3));
    // The swap buffer still holds the run's old first entry, which was saved before the shift
    // overwrote it.
    EXPECT_TRUE(std::equal(loader::loaderState.cycleSwap, loader::loaderState.cycleSwap + 3, before.rgb + 234 * 3));

    // Index first, then one whole retrace, then the 48 bytes of the run.
    const auto ports = vga.portTexts();
    ASSERT_EQ(ports.size(), 1u + 5u + 48u);
    EXPECT_EQ(ports[0], "out 3c8 ea");
    for (size_t i = 1; i <= 5; ++i) EXPECT_EQ(ports[i].substr(0, 6), "in 3da");
    EXPECT_EQ(dataWrites(), std::vector<uint8_t>(run.begin(), run.end()));
    for (uint32_t seen : vga.dacWriteRetrace) EXPECT_EQ(seen, 1u);
    EXPECT_TRUE(std::equal(run.begin(), run.end(), vga.dac + 234 * 3));
}

TEST_F(PaletteEffects, SixteenCyclesBringTheRunBack) {
    const assets::Palette before = assets::picturePalette;
    // A cycle sends only its 48 bytes, so the DAC must hold the whole palette first for the
    // 768-byte comparison in the loop to succeed.
    effects::loadPalette(assets::picturePalette, 256);
    for (int n = 1; n <= 16; ++n) {
        effects::cyclePalette(234, 16, assets::picturePalette, loader::loaderState.cycleSwap);
        // After n calls entry 234 + j holds what 234 + (j + n) mod 16 held.
        for (uint16_t j = 0; j < 16; ++j)
            ASSERT_EQ(assets::picturePalette.rgb[(234 + j) * 3], before.rgb[(234 + (j + n) % 16) * 3]) << n << " " << j;
        ASSERT_TRUE(std::equal(vga.dac, vga.dac + 768, assets::picturePalette.rgb)) << n;
    }
    EXPECT_TRUE(std::equal(before.rgb, before.rgb + 768, assets::picturePalette.rgb));
}

TEST_F(PaletteEffects, CycleOfOneEntryChangesNothingAndWritesThatEntry) {
    const assets::Palette before = assets::picturePalette;
    effects::cyclePalette(7, 1, assets::picturePalette, loader::loaderState.cycleSwap);
    EXPECT_TRUE(std::equal(before.rgb, before.rgb + 768, assets::picturePalette.rgb));
    // Entry 7 occupies bytes 21 to 23. With a run of one, the first entry is also the last, so the
    // saved colour returns to its own place, yet the wait and the write still happen.
    EXPECT_EQ(dataWrites(), std::vector<uint8_t>(before.rgb + 21, before.rgb + 24));
    EXPECT_EQ(vga.retraceEnds, 1u);
}

// The fade starts from what the DAC shows, not from the palette in memory.
TEST_F(PaletteEffects, FadeIsSubtractiveFromTheDacOver130Retraces) {
    uint8_t start[768];
    // Mixes zeros, which must stay at 0 from the first step, with 63s, which reach 0 only at step
    // 63, and values between. Byte 0 is 0, byte 7 is 63 and byte 8 is 8.
    for (uint16_t i = 0; i < 768; ++i) start[i] = static_cast<uint8_t>((i % 5 == 0) ? 0 : (i % 7 == 0) ? 63 : i % 64);
    std::copy(start, start + 768, vga.dac);
    const assets::Palette before = assets::picturePalette;

    effects::fadeOutPalette();

    // Two retraces for the read-back and two for each of the 64 steps: 2 + 2 * 64 = 130.
    EXPECT_EQ(vga.retraceEnds, 130u);
    EXPECT_TRUE(std::all_of(vga.dac, vga.dac + 768, [](uint8_t v) { return v == 0; }));
    EXPECT_TRUE(std::equal(before.rgb, before.rgb + 768, assets::picturePalette.rgb));

    // Read back in two halves, each after a retrace of its own.
    std::vector<std::string> indexWrites;
    for (const Access& a : vga.log)
        if (a.kind == Access::Kind::out && (a.port == 0x3C7 || a.port == 0x3C8)) indexWrites.push_back(a.text());
    ASSERT_EQ(indexWrites.size(), 2u + 128u);
    EXPECT_EQ(indexWrites[0], "out 3c7 00");
    EXPECT_EQ(indexWrites[1], "out 3c7 80");
    for (size_t s = 0; s < 64; ++s) {
        EXPECT_EQ(indexWrites[2 + 2 * s], "out 3c8 00");
        EXPECT_EQ(indexWrites[3 + 2 * s], "out 3c8 80");
    }

    // Step s (1 to 64) writes max(v - s, 0) for every component; each half
    // right after its own retrace.
    const std::vector<uint8_t> written = dataWrites();
    ASSERT_EQ(written.size(), 64u * 768u);
    for (uint32_t s = 1; s <= 64; ++s) {
        for (uint32_t i = 0; i < 768; ++i) {
            const size_t k = (s - 1) * 768 + i;
            ASSERT_EQ(written[k], std::max(int{start[i]} - static_cast<int>(s), 0)) << "step " << s << " byte " << i;
            // The recorded number is how many retraces had ended when the byte was written. Step 1
            // writes its first 384 bytes after retrace 3, and step 64 its last 384 after retrace
            // 130.
            ASSERT_EQ(vga.dacWriteRetrace[k], 2 + 2 * (s - 1) + (i < 384 ? 1 : 2)) << "step " << s << " byte " << i;
        }
    }
}

// Each half, read back or written, is its index write and its 384 data bytes
// straight after a retrace has begun and ended.
TEST_F(PaletteEffects, FadeMovesEachHalfRightAfterItsOwnRetrace) {
    effects::fadeOutPalette();
    const std::vector<Access>& log = vga.log;
    uint32_t halves = 0;
    for (size_t k = 0; k < log.size(); ++k) {
        const Access& a = log[k];
        if (a.kind != Access::Kind::out || (a.port != 0x3C7 && a.port != 0x3C8)) continue;
        ++halves;
        // Keeps the unsigned k - 2 below from wrapping round.
        ASSERT_GE(k, 2u);
        const Access& high = log[k - 2];
        const Access& low = log[k - 1];
        ASSERT_TRUE(high.kind == Access::Kind::in && high.port == 0x3DA && (high.value & 0x08)) << k;
        ASSERT_TRUE(low.kind == Access::Kind::in && low.port == 0x3DA && !(low.value & 0x08)) << k;
        // Port 0x3C7 sets the index for reading and 0x3C8 for writing, which decides the direction
        // expected of the 384 data accesses.
        const Access::Kind data = a.port == 0x3C7 ? Access::Kind::in : Access::Kind::out;
        ASSERT_LE(k + 384, log.size() - 1);
        for (size_t d = k + 1; d <= k + 384; ++d) {
            ASSERT_TRUE(log[d].kind == data && log[d].port == 0x3C9) << "half " << halves << " byte " << d - k;
        }
        ASSERT_EQ(a.value, (halves % 2 == 1) ? 0x00 : 0x80);
    }
    // Without this count the test would also pass on a log with no index write at all.
    EXPECT_EQ(halves, 130u);
}

}  // namespace
