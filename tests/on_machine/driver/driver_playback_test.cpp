// SPDX-License-Identifier: MIT
// CMF playback as the chip and the status byte see it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "machine/sound/sound_blaster.h"
#include "tests/on_machine/driver/driver_rig.h"

namespace {

using driver_test::DriverRig;
using driver_test::makeCmf;
using driver_test::plainInstrument;
using driver_test::statusByteAddress;
using machine::nsPerMillisecond;

// Plays `music` with one plain instrument on a fresh, started driver that
// has taken the rig's status byte.
struct Playing {
    explicit Playing(const std::vector<uint8_t>& music, int instruments = 1) {
        EXPECT_EQ(rig.start(), 1);
        rig.call(1, statusByteAddress.offset, statusByteAddress.segment);
        std::vector<std::vector<uint8_t>> bank(static_cast<size_t>(instruments), plainInstrument());
        rig.playSong(rig.placeAtSegmentEnd(makeCmf(bank, music), driver_test::songSegment));
    }
    uint8_t status() { return rig.peek(statusByteAddress); }
    DriverRig rig;
};

TEST(DriverPlayback, NoteOnKeysAVoiceAtTheNotesPitchAndSounds) {
    // A4 on channel 0, held 48 ticks (0.5 s), released, end 10 ticks later.
    Playing p({0x00, 0xC0, 0x00, 0x00, 0x90, 69, 0x7F, 0x30, 0x80, 69, 0x40, 0x0A, 0xFF, 0x2F, 0x00});
    EXPECT_EQ(p.status(), 0xFF);
    p.rig.run(100 * nsPerMillisecond);
    // Block 4, F-number 580 (0x244), key on.
    EXPECT_EQ(p.rig.opl(0xA0), 0x44);
    EXPECT_EQ(p.rig.opl(0xB0), 0x20 | (4 << 2) | 0x02);
    EXPECT_EQ(p.rig.opl(0xC0), 0x01);  // the instrument's connection byte
    std::vector<int16_t> audio;
    p.rig.m.soundBlaster().drainAudio(audio);
    int peak = 0;
    for (int16_t s : audio) peak = std::max(peak, std::abs(static_cast<int>(s)));
    EXPECT_GT(peak, 500);
    p.rig.run(600 * nsPerMillisecond);
    EXPECT_EQ(p.rig.opl(0xB0) & 0x20, 0);  // released
    EXPECT_EQ(p.status(), 0);              // and the track has ended
    EXPECT_EQ(p.rig.call(7).ax, 0xFFFD);
}

TEST(DriverPlayback, MarkersReachTheStatusByteThenZeroAtTheEnd) {
    Playing p({0x0A, 0xB0, 0x66, 0x05, 0x0A, 0xB0, 0x66, 0x07, 0x0A, 0xFF, 0x2F, 0x00});
    std::vector<uint8_t> seen;
    for (int i = 0; i < 100; ++i) {
        uint8_t s = p.status();
        if (seen.empty() || seen.back() != s) seen.push_back(s);
        p.rig.run(nsPerMillisecond * 5);
    }
    EXPECT_EQ(seen, (std::vector<uint8_t>{0xFF, 0x05, 0x07, 0x00}));
    EXPECT_EQ(p.rig.m.pit().channel0Divisor(), 65536u);  // the end returns the PIT to the system rate
}

TEST(DriverPlayback, VoicesAreSharedOutAndRunningStatusRepeatsEvents) {
    // Ten notes at once on nine voices (running status after the first),
    // then all released.
    std::vector<uint8_t> music{0x00, 0x90, 60, 0x7F};
    for (uint8_t n = 61; n < 70; ++n) music.insert(music.end(), {0x00, n, 0x7F});
    music.insert(music.end(), {0x10, 0x00, 0xFF, 0x2F, 0x00});
    Playing p(music);
    p.rig.run(50 * nsPerMillisecond);
    int keyed = 0;
    for (uint8_t v = 0; v < 9; ++v) keyed += (p.rig.opl(static_cast<uint8_t>(0xB0 + v)) & 0x20) ? 1 : 0;
    EXPECT_EQ(keyed, 9);
    // The tenth note took the oldest voice, voice 0: note 69 is A4, F-number 0x244.
    EXPECT_EQ(p.rig.opl(0xA0), 0x44);
}

TEST(DriverPlayback, RhythmModeDrivesTheDrumBits) {
    // Rhythm on, bass drum (channel 11) hit, snare (12) hit, bass drum off.
    Playing p({0x00, 0xBB, 0x67, 0x01, 0x00, 0x9B, 36,   0x7F, 0x00, 0x9C,
               38,   0x7F, 0x00, 0x8B, 36,   0x00, 0x30, 0xFF, 0x2F, 0x00});
    p.rig.run(30 * nsPerMillisecond);
    EXPECT_EQ(p.rig.opl(0xBD), 0x20 | 0x08);  // rhythm on, snare keyed, bass drum released
    p.rig.run(600 * nsPerMillisecond);
    EXPECT_EQ(p.rig.opl(0xBD), 0x00);  // the end stops the drums and leaves rhythm mode
}

TEST(DriverPlayback, PauseSilencesAndResumeGoesOn) {
    Playing p({0x00, 0x90, 60, 0x7F, 0x60, 0x80, 60, 0x00, 0x00, 0xFF, 0x2F, 0x00});
    p.rig.run(20 * nsPerMillisecond);
    ASSERT_NE(p.rig.opl(0xB0) & 0x20, 0);
    EXPECT_EQ(p.rig.call(9).ax, 0);
    EXPECT_EQ(p.rig.opl(0xB0) & 0x20, 0);
    uint16_t position = p.rig.call(13).ax;
    p.rig.run(2000 * nsPerMillisecond);
    EXPECT_EQ(p.rig.call(13).ax, position);  // no progress while paused
    EXPECT_EQ(p.status(), 0xFF);
    EXPECT_EQ(p.rig.call(10).ax, 0);
    p.rig.run(1200 * nsPerMillisecond);
    EXPECT_EQ(p.status(), 0);
}

TEST(DriverPlayback, ProgramChangesBeyondTheInstrumentsAreIgnored) {
    // Instrument 0 has feedback byte 0x01; a change to program 5 of a
    // 1-instrument block keeps it.
    Playing p({0x00, 0xC0, 0x05, 0x00, 0x90, 60, 0x7F, 0x10, 0xFF, 0x2F, 0x00});
    p.rig.run(20 * nsPerMillisecond);
    EXPECT_EQ(p.rig.opl(0xC0), 0x01);
    EXPECT_NE(p.rig.opl(0xB0) & 0x20, 0);
}

TEST(DriverPlayback, EndlessZeroDeltaMusicLeavesTimeForTheProgram) {
    // Nothing but notes with delta 0 up to the end of the segment, no end event.
    std::vector<uint8_t> music;
    for (int i = 0; i < 4000; ++i) music.insert(music.end(), {0x00, 0x90, static_cast<uint8_t>(40 + i % 40), 0x7F});
    Playing p(music);
    machine::Nanoseconds start = p.rig.m.now();
    p.rig.run(2000 * nsPerMillisecond);  // returns: the machine is not held in the interrupt
    EXPECT_GE(p.rig.m.now() - start, 2000 * nsPerMillisecond);
    // The track ran into the end of its segment and counts as ended there.
    p.rig.run(20000 * nsPerMillisecond);
    EXPECT_EQ(p.status(), 0);
}

TEST(DriverPlayback, ResetBringsBackTheDriversOwnInstruments) {
    DriverRig rig;
    ASSERT_EQ(rig.start(), 1);
    rig.call(8);
    auto song = makeCmf({}, {0x00, 0x90, 60, 0x7F, 0x10, 0xFF, 0x2F, 0x00});
    platform::FarPtr at = rig.placeAtSegmentEnd(song, driver_test::songSegment);
    rig.call(6, static_cast<uint16_t>(at.offset + 0x28), at.segment);
    rig.run(20 * nsPerMillisecond);
    EXPECT_EQ(rig.opl(0xC0), 0x06);  // bank instrument 0's feedback byte
    EXPECT_EQ(rig.opl(0x20), 0x01);
}

TEST(DriverPlayback, VolumeFadeAttenuatesSoundingVoices) {
    Playing p({0x00, 0x90, 60, 0x7F, 0x81, 0x7F, 0xFF, 0x2F, 0x00});  // held 255 ticks
    p.rig.run(20 * nsPerMillisecond);
    EXPECT_EQ(p.rig.opl(0x43) & 0x3F, 0x00);  // carrier of voice 0 at the instrument's level
    p.rig.call(14, 0, 0, 0);                  // volume 0 at once
    EXPECT_EQ(p.rig.opl(0x43) & 0x3F, 0x3F);
    p.rig.call(14, 127, 0, 1);  // back up, one step a tick
    p.rig.run(300 * nsPerMillisecond);
    int midway = p.rig.opl(0x43) & 0x3F;
    EXPECT_GT(midway, 0);
    EXPECT_LT(midway, 0x3F);
    p.rig.run(1200 * nsPerMillisecond);
    EXPECT_EQ(p.rig.opl(0x43) & 0x3F, 0x00);
}

// The RMS level of what the card plays over the next `ms` milliseconds.
double levelOver(DriverRig& rig, int ms) {
    std::vector<int16_t> audio;
    rig.m.soundBlaster().drainAudio(audio);
    audio.clear();
    rig.run(ms * nsPerMillisecond);
    rig.m.soundBlaster().drainAudio(audio);
    double sum = 0;
    for (int16_t s : audio) sum += double(s) * s;
    return audio.empty() ? 0.0 : std::sqrt(sum / double(audio.size()));
}

// Every way the music ends leaves the chip silent within a few milliseconds,
// even for an instrument whose release rate is 0 (a released note would
// sound on for ever); the next play loads the instruments afresh.
struct EndCase {
    const char* name;
    int16_t function;  // 0: the music's own end-of-track event
};

class MusicEnd : public ::testing::TestWithParam<EndCase> {};

TEST_P(MusicEnd, CutsEveryNoteAndTheNextPlaySoundsAgain) {
    const EndCase& c = GetParam();
    DriverRig rig;
    ASSERT_EQ(rig.start(), 1);
    rig.call(1, statusByteAddress.offset, statusByteAddress.segment);
    // Nine notes held on all nine voices, never released; the end follows
    // after 48 ticks (0.5 s).
    std::vector<uint8_t> music;
    for (uint8_t note = 60; note < 69; ++note) music.insert(music.end(), {0x00, 0x90, note, 0x7F});
    music.insert(music.end(), {0x30, 0xFF, 0x2F, 0x00});
    platform::FarPtr song = rig.placeAtSegmentEnd(makeCmf({plainInstrument()}, music), driver_test::songSegment);
    rig.playSong(song);
    const double playing = levelOver(rig, 100);
    ASSERT_GT(playing, 500.0);

    if (c.function != 0) {
        rig.call(c.function);
    } else {
        rig.run(450 * nsPerMillisecond);
    }
    EXPECT_EQ(rig.peek(statusByteAddress), 0);
    levelOver(rig, 3);
    EXPECT_LT(levelOver(rig, 50), playing / 100);
    for (uint8_t voice = 0; voice < 9; ++voice) EXPECT_EQ(rig.opl(static_cast<uint8_t>(0xB0 + voice)) & 0x20, 0);

    if (c.function == -2) return;  // uninstalled: no timer to play by
    // Function 6 alone: every voice sounds again, with its instrument's
    // release (the song's, or after a reset the driver's own) reloaded.
    rig.call(6, static_cast<uint16_t>(song.offset + 0x28 + 16), song.segment);
    EXPECT_GT(levelOver(rig, 100), playing / 4);
    constexpr uint8_t modulatorOf[9] = {0x00, 0x01, 0x02, 0x08, 0x09, 0x0A, 0x10, 0x11, 0x12};
    for (uint8_t voice = 0; voice < 9; ++voice) {
        EXPECT_NE(rig.opl(static_cast<uint8_t>(0xB0 + voice)) & 0x20, 0) << int(voice);
        EXPECT_NE(rig.opl(static_cast<uint8_t>(0x80 + modulatorOf[voice])), 0x0F) << int(voice);
        EXPECT_NE(rig.opl(static_cast<uint8_t>(0x83 + modulatorOf[voice])), 0x0F) << int(voice);
    }
}

INSTANTIATE_TEST_SUITE_P(Ends, MusicEnd,
                         ::testing::Values(EndCase{"stop", 7}, EndCase{"reset", 8}, EndCase{"uninstall", -2},
                                           EndCase{"endOfTrack", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
