// SPDX-License-Identifier: MIT
// An hour of the show on the machine with the song starting over each time it
// ends: the pacing keeps two retraces per colour step without drifting, every
// restart comes within two retraces of the song's end, and the process does
// not grow.
//
// With music, the driver's timer interrupt now and then runs across the whole
// 64 us retrace pulse while the show loop polls for it; the loop then sees the
// next retrace instead, as it would on a real PC. That costs a few retraces in
// a thousand; the silent run shows the pace itself is exact.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "program/assets/assets.h"
#include "host/frontend/session.h"
#include "machine/keyboard/key_codes.h"
#include "machine/keyboard/keyboard.h"
#include "machine/sound/sound_blaster.h"
#include "machine/vga/vga.h"
#include "program/sound/sound_state.h"
#include "tests/support/palette_rotation.h"
#include "tests/support/run_bound.h"

namespace {

using machine::Nanoseconds;
using testing_support::rotationOf;

long peakResidentKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

struct SoakFigures {
    uint64_t showRetraces = 0;
    uint64_t colourSteps = 0;
    double firstQuarterRatio = 0;  // retraces per colour step in the first and last quarter hour
    double lastQuarterRatio = 0;
    uint64_t restarts = 0;
    uint64_t worstRestartRetraces = 0;
    bool badRotation = false;
    long residentGrowthKb = 0;
};

SoakFigures runAnHour(bool music) {
    constexpr Nanoseconds showLength = 3600 * machine::nsPerSecond;
    constexpr Nanoseconds warmUp = 600 * machine::nsPerSecond;
    constexpr Nanoseconds quarter = 900 * machine::nsPerSecond;
    machine::MachineConfig config;
    config.sound.present = music;
    frontend::Session session(config);
    machine::Machine& m = session.machine();
    // Nobody listens: the card keeps its timers and status, as the driver
    // needs them, but the OPL2 is not synthesised (the pacing, the restarts
    // and the memory are what this run checks).
    m.soundBlaster().setAudioWanted(false);

    assets::resetAssets();
    const assets::Palette stored = assets::picturePalette;

    const Nanoseconds escape = frontend::defaultProgramStart + showLength;
    uint64_t showRetraces = 0;  // retraces since the show loop began
    uint64_t colourSteps = 0;   // rotations of the cycled run seen
    int lastRotation = 0;
    bool showing = false;
    uint8_t lastStatus = 0;
    uint64_t endRetrace = 0;
    bool songEnded = false;
    uint64_t restarts = 0;
    uint64_t worstRestartRetraces = 0;
    bool badRotation = false;
    long residentAfterWarmUp = 0;
    Nanoseconds showStart = 0;
    uint64_t retracesAt[2] = {0, 0}, stepsAt[2] = {0, 0};  // at the first and the third quarter's end

    m.onRetrace = [&] {
        // The show loop's retraces: from the first colour step to Escape (the
        // fade's retraces after it are not the loop's).
        if (!m.vga().isGraphicsMode() || m.now() >= escape) return;
        int rotation = rotationOf(assets::picturePalette, stored);
        if (rotation < 0) badRotation = true;
        if (!showing && rotation > 0) {  // the first colour step
            showing = true;
            showStart = m.now();
        }
        if (showing) {
            ++showRetraces;
            colourSteps += static_cast<uint64_t>((rotation - lastRotation + 16) % 16);
        }
        lastRotation = rotation;
        if (showing && retracesAt[0] == 0 && m.now() >= showStart + quarter) {
            retracesAt[0] = showRetraces;
            stepsAt[0] = colourSteps;
        }
        if (showing && retracesAt[1] == 0 && m.now() >= showStart + 3 * quarter) {
            retracesAt[1] = showRetraces;
            stepsAt[1] = colourSteps;
        }

        uint8_t status = sound::soundState.musicStatus;
        if (showing && lastStatus != 0 && status == 0) {
            songEnded = true;
            endRetrace = m.vga().frameCount();
        }
        if (songEnded && status != 0) {
            songEnded = false;
            ++restarts;
            uint64_t waited = m.vga().frameCount() - endRetrace;
            if (waited > worstRestartRetraces) worstRestartRetraces = waited;
        }
        lastStatus = status;
        if (residentAfterWarmUp == 0 && m.now() >= warmUp) residentAfterWarmUp = peakResidentKb();
    };
    m.keyboard().schedule({{escape, machine::keyEscape, true}, {escape + 100'000'000, machine::keyEscape, false}});
    session.stopAt(escape + testbound::afterEscape);
    frontend::SessionResult result = session.run();

    EXPECT_EQ(result.end, frontend::SessionResult::End::exited) << result.fault;
    EXPECT_EQ(result.exitStatus, 0);
    SoakFigures f;
    f.showRetraces = showRetraces;
    f.colourSteps = colourSteps;
    f.firstQuarterRatio = double(retracesAt[0]) / double(stepsAt[0]);
    f.lastQuarterRatio = double(showRetraces - retracesAt[1]) / double(colourSteps - stepsAt[1]);
    f.restarts = restarts;
    f.worstRestartRetraces = worstRestartRetraces;
    f.badRotation = badRotation;
    f.residentGrowthKb = peakResidentKb() - residentAfterWarmUp;
    return f;
}

void record(const SoakFigures& f) {
    ::testing::Test::RecordProperty("show_retraces", static_cast<int>(f.showRetraces));
    ::testing::Test::RecordProperty("colour_steps", static_cast<int>(f.colourSteps));
    ::testing::Test::RecordProperty("song_restarts", static_cast<int>(f.restarts));
    ::testing::Test::RecordProperty("worst_restart_retraces", static_cast<int>(f.worstRestartRetraces));
    ::testing::Test::RecordProperty("peak_rss_growth_kb", static_cast<int>(f.residentGrowthKb));
    std::printf(
        "retraces %llu, colour steps %llu (%.5f per step; %.5f first quarter, %.5f last), restarts %llu, "
        "worst restart %llu retraces, peak RSS growth %ld KB\n",
        static_cast<unsigned long long>(f.showRetraces), static_cast<unsigned long long>(f.colourSteps),
        double(f.showRetraces) / double(f.colourSteps), f.firstQuarterRatio, f.lastQuarterRatio,
        static_cast<unsigned long long>(f.restarts), static_cast<unsigned long long>(f.worstRestartRetraces),
        f.residentGrowthKb);
}

TEST(Soak, SilentHourStepsTheColoursEveryTwoRetraces) {
    SoakFigures f = runAnHour(false);
    record(f);
    EXPECT_FALSE(f.badRotation);
    EXPECT_GT(f.showRetraces, 3599u * 59u);  // about 59.94 retraces a second at 640x480
    // Exactly two retraces per step, give or take the half steps at either end.
    EXPECT_LE(std::llabs(static_cast<long long>(f.showRetraces) - 2 * static_cast<long long>(f.colourSteps)), 2);
    EXPECT_LT(f.residentGrowthKb, 4 * 1024);
}

TEST(Soak, HourWithMusicKeepsItsPaceAndRestartsTheSong) {
    SoakFigures f = runAnHour(true);
    record(f);
    EXPECT_FALSE(f.badRotation);
    double ratio = double(f.showRetraces) / double(f.colourSteps);
    EXPECT_GE(ratio, 2.0);
    EXPECT_LT(ratio, 2.03);
    // No drift: the last quarter hour keeps the pace of the first.
    EXPECT_NEAR(f.lastQuarterRatio, f.firstQuarterRatio, 0.005);
    // The song is about 72 s long: some fifty restarts in the hour, each
    // within one pass of the show loop.
    EXPECT_GE(f.restarts, 45u);
    EXPECT_LE(f.worstRestartRetraces, 2u);
    EXPECT_LT(f.residentGrowthKb, 4 * 1024);
}

}  // namespace
