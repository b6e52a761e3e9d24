// SPDX-License-Identifier: MIT
// The driver functions the loader never calls, each on the machine:
// transposition (5), the channel table (12), the system clock (3) and the
// routine for system-exclusive events (11).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "machine/bios_data_area.h"
#include "tests/on_machine/driver/driver_rig.h"

namespace {

using driver_test::DriverRig;
using driver_test::makeCmf;
using driver_test::plainInstrument;
using machine::nsPerMillisecond;
using machine::nsPerSecond;

// The MIDI note that the keyed voice sounds, or -1 when none is keyed.
int soundingNote(DriverRig& rig) {
    // The lowest-numbered keyed voice answers. 440 Hz is note 69 and an octave is 12 notes, so
    // 261.6 Hz gives 69 - 9 = 60. Rounding takes up the small error of the chip's pitch steps.
    for (uint8_t v = 0; v < 9; ++v) {
        DriverRig::VoicePitch p = rig.voicePitch(v);
        if (p.keyed) return static_cast<int>(std::lround(69 + 12 * std::log2(p.hz / 440.0)));
    }
    return -1;
}

// Hands over the instrument as playSong does, but leaves out the reset (8) and the start (6), so
// that a test can change a setting in between. The one record follows the header at 0x28 and takes
// 16 bytes; the address after it, where the music begins, is returned for function 6.
platform::FarPtr placeMusic(DriverRig& rig, const std::vector<uint8_t>& music) {
    platform::FarPtr song = rig.placeAtSegmentEnd(makeCmf({plainInstrument()}, music), driver_test::songSegment);
    rig.call(2, static_cast<uint16_t>(song.offset + 0x28), song.segment, 1);
    return platform::FarPtr{static_cast<uint16_t>(song.offset + 0x28 + 16), song.segment};
}

TEST(DriverSettings, TranspositionMovesNewNotesBySemitonesUntilReset) {
    struct Case {
        int16_t semitones;
        int heard;  // for note 60
    };
    // Note 160 is beyond MIDI: the chip's highest pitch, 6,208 Hz, nearest to MIDI 115.
    for (Case c : {Case{0, 60}, Case{12, 72}, Case{-12, 48}, Case{7, 67}, Case{-60, 0}, Case{100, 115}}) {
        SCOPED_TRACE(c.semitones);
        DriverRig rig;
        ASSERT_EQ(rig.start(), 1);
        platform::FarPtr music = placeMusic(rig, {0x00, 0x90, 60, 0x7F, 0x60, 0xFF, 0x2F, 0x00});
        // A negative count travels as two's complement: -12 is 0xFFF4 in AX.
        EXPECT_EQ(rig.call(5, static_cast<uint16_t>(c.semitones)).ax, 0);
        rig.call(6, music.offset, music.segment);
        rig.run(20 * nsPerMillisecond);
        EXPECT_EQ(soundingNote(rig), c.heard);
        rig.call(8);  // reset: no transposition
        // The instrument is given again after the reset, the order playSong uses. The music is as
        // long as before and ends at the same segment end, so `music` still points at it.
        placeMusic(rig, {0x00, 0x90, 60, 0x7F, 0x60, 0xFF, 0x2F, 0x00});
        rig.call(6, music.offset, music.segment);
        rig.run(20 * nsPerMillisecond);
        EXPECT_EQ(soundingNote(rig), 60);
    }
}

TEST(DriverSettings, AChannelSwitchedOffInTheTableIsNotPlayed) {
    DriverRig rig;
    ASSERT_EQ(rig.start(), 1);
    // Note 60 on channel 0, then note 64 on channel 1.
    platform::FarPtr music = placeMusic(rig, {0x00, 0x90, 60, 0x7F, 0x00, 0x91, 64, 0x7F, 0x60, 0xFF, 0x2F, 0x00});
    driver_test::Answer table = rig.call(12);
    // Function 12 answers with the table's address, segment in DX and offset in AX; its first byte
    // is channel 0's.
    rig.m.memory().write8(machine::linearAddress(table.dx, table.ax), 0);  // channel 0 off
    rig.call(6, music.offset, music.segment);
    rig.run(20 * nsPerMillisecond);
    EXPECT_EQ(soundingNote(rig), 64);
    // soundingNote stops at the first keyed voice, so the count is what shows that note 60 is not
    // sounding on a later one.
    int keyed = 0;
    for (uint8_t v = 0; v < 9; ++v) keyed += rig.voicePitch(v).keyed ? 1 : 0;
    EXPECT_EQ(keyed, 1);
}

TEST(DriverSettings, TheSystemClockSetsTheRateTimerInterruptsArePassedOnAndTheRateAfterTheMusic) {
    DriverRig rig;
    ASSERT_EQ(rig.start(), 1);
    EXPECT_EQ(rig.call(3, 32768).ax, 0);  // 36.4 Hz
    // 0xFFFB is -5. A divisor of 1000 would mean about 1,193 interrupts a second. The refusal must
    // leave 32768 in force, which the checks at the end rely on.
    EXPECT_EQ(rig.call(3, 1000).ax, 0xFFFB) << "faster than the driver serves: refused";
    std::vector<uint8_t> music;
    // 40 waits of 127 ticks are 5,080 ticks, about 53 s at the 96 ticks a second that divisor
    // 12,428 gives, so the music is still playing when the 10 s run ends.
    for (int i = 0; i < 40; ++i) music.insert(music.end(), {0x7F, 0xB0, 0x10, 0x00});
    music.insert(music.end(), {0x00, 0xFF, 0x2F, 0x00});
    platform::FarPtr at = placeMusic(rig, music);
    rig.call(4, 12428);
    rig.call(6, at.offset, at.segment);
    const uint32_t before = rig.m.memory().read16(machine::bda::timerTicks);
    rig.run(10 * nsPerSecond);
    const uint32_t ticks = rig.m.memory().read16(machine::bda::timerTicks) - before;
    EXPECT_NEAR(static_cast<double>(ticks), 364.0, 2.0);  // 960 driver ticks x 12,428 / 32,768
    EXPECT_EQ(rig.call(7).ax, 0);
    EXPECT_EQ(rig.m.pit().channel0Divisor(), 32768u);
}

TEST(DriverSettings, SystemExclusiveDataGoesToTheUserRoutine) {
    DriverRig rig;
    ASSERT_EQ(rig.start(), 1);
    struct Seen {
        std::vector<uint8_t> data;
        uint16_t answerInside;
    };
    std::vector<Seen> seen;
    uint16_t id = rig.m.addCallback([&](platform::Registers& r) {
        Seen s;
        // CX holds the data's length and DX:AX its address; the cast keeps the offset within 16
        // bits.
        for (uint16_t i = 0; i < r.cx; ++i)
            s.data.push_back(rig.m.memory().read8(machine::linearAddress(r.dx, static_cast<uint16_t>(r.ax + i))));
        s.answerInside = rig.call(13).ax;  // the driver is busy meanwhile
        seen.push_back(s);
    });
    // Linear 0x7800 is 0780:0000, which function 11 gets as DX = 0x0780 and AX = 0.
    rig.m.writeStub(0x7800, id, false);
    EXPECT_EQ(rig.call(11, 0x0000, 0x0780).ax, 0);
    // Two system-exclusive events around a note; the note still plays.
    platform::FarPtr at = placeMusic(rig, {0x00, 0xF0, 0x03, 0x43, 0x10, 0xF7, 0x00, 0x90, 60, 0x7F, 0x05, 0xF7, 0x01,
                                           0x7E, 0x60, 0xFF, 0x2F, 0x00});
    rig.call(6, at.offset, at.segment);
    rig.run(200 * nsPerMillisecond);
    ASSERT_EQ(seen.size(), 2u);
    // The length 3 counts the closing F7, so the routine gets it as data. The second event, status
    // F7 with length 1, brings just its 7E.
    EXPECT_EQ(seen[0].data, (std::vector<uint8_t>{0x43, 0x10, 0xF7}));
    EXPECT_EQ(seen[1].data, (std::vector<uint8_t>{0x7E}));
    EXPECT_EQ(seen[0].answerInside, 0xFFF8);
    EXPECT_EQ(soundingNote(rig), 60);
    // Without a routine (0000:0000) the data is skipped.
    rig.call(7);
    rig.call(11, 0, 0);
    rig.call(6, at.offset, at.segment);
    rig.run(200 * nsPerMillisecond);
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_EQ(soundingNote(rig), 60);
}

}  // namespace
