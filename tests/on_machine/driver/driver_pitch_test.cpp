// SPDX-License-Identifier: MIT
// The pitch of every MIDI note as the driver sets it on the chip: equal
// temperament from A4 = 440 Hz, f = 440 x 2^((n - 69) / 12), up to the
// highest pitch the OPL2 can play (F-number 1023 at block 7).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "machine/sound/sound_blaster.h"
#include "tests/on_machine/driver/driver_rig.h"

namespace {

using driver_test::chipRateHz;
using driver_test::DriverRig;
using driver_test::makeCmf;
using driver_test::plainInstrument;
using machine::nsPerMillisecond;

constexpr double highestChipHz = 1023 * chipRateHz / (1 << 13);  // F-number 1023, block 7: 6,208 Hz

double cents(double f, double reference) { return 1200.0 * std::log2(f / reference); }

struct Keyed {
    int voice = -1;
    int block = 0;
    double hz = 0;
};

// Plays `note` alone and reads back the voice it keyed.
Keyed playNote(DriverRig& rig, uint8_t note) {
    rig.playSong(rig.placeAtSegmentEnd(makeCmf({plainInstrument()}, {0x00, 0x90, note, 0x7F, 0x60, 0xFF, 0x2F, 0x00}),
                                       driver_test::songSegment));
    rig.run(20 * nsPerMillisecond);
    Keyed k;
    for (uint8_t v = 0; v < 9; ++v) {
        DriverRig::VoicePitch p = rig.voicePitch(v);
        if (!p.keyed) continue;
        k.voice = v;
        k.block = p.block;
        k.hz = p.hz;
    }
    rig.call(7);
    return k;
}

TEST(DriverPitch, EveryNoteIsInTuneUpToTheChipsHighestPitch) {
    DriverRig rig;
    ASSERT_EQ(rig.start(), 1);
    for (int n = 0; n < 128; ++n) {
        SCOPED_TRACE("MIDI note " + std::to_string(n));
        Keyed k = playNote(rig, static_cast<uint8_t>(n));
        ASSERT_GE(k.voice, 0) << "no voice keyed";
        double wanted = 440.0 * std::pow(2.0, (n - 69) / 12.0);
        if (wanted <= highestChipHz) {
            // The nearest F-number at the block used, give or take the
            // table's own rounding (eighths of an F-number): within 0.57 of a
            // step. Below MIDI 24 (block 0, F-numbers 172 to 651) that is up
            // to 5.5 cents; from there on the F-numbers are 512 or more: 2 cents.
            double step = chipRateHz * std::ldexp(1.0, k.block - 20);
            EXPECT_LE(std::abs(k.hz - wanted), step * (0.5 + 1.0 / 16)) << k.hz << " Hz for " << wanted << " Hz";
            EXPECT_LT(std::abs(cents(k.hz, wanted)), n < 24 ? 5.5 : 2.0) << k.hz << " Hz for " << wanted << " Hz";
        } else {
            EXPECT_DOUBLE_EQ(k.hz, highestChipHz) << "above the chip's range the highest pitch holds";
        }
    }
}

// What is heard: the zero crossings of the sine the chip plays.
TEST(DriverPitch, TheTopOctaveSoundsAtItsPitch) {
    for (uint8_t note : {uint8_t{96}, uint8_t{108}, uint8_t{114}}) {
        SCOPED_TRACE("MIDI note " + std::to_string(note));
        DriverRig rig;
        ASSERT_EQ(rig.start(), 1);
        rig.playSong(rig.placeAtSegmentEnd(
            makeCmf({plainInstrument()}, {0x00, 0x90, note, 0x7F, 0x60, 0xFF, 0x2F, 0x00}), driver_test::songSegment));
        rig.run(50 * nsPerMillisecond);
        std::vector<int16_t> skip;
        rig.m.soundBlaster().drainAudio(skip);
        rig.run(500 * nsPerMillisecond);
        std::vector<int16_t> audio;
        rig.m.soundBlaster().drainAudio(audio);
        ASSERT_GT(audio.size(), 20000u);
        int rises = 0;
        for (size_t i = 1; i < audio.size(); ++i) rises += (audio[i - 1] < 0 && audio[i] >= 0) ? 1 : 0;
        double heard = rises * chipRateHz / static_cast<double>(audio.size());
        double wanted = 440.0 * std::pow(2.0, (note - 69) / 12.0);
        EXPECT_LT(std::abs(cents(heard, wanted)), 10.0) << heard << " Hz heard for " << wanted << " Hz";
    }
}

}  // namespace
