// SPDX-License-Identifier: MIT
// The sound on its way to a device with a clock of its own: resampled to the
// device's rate and drift, nothing dropped, no silence put in while it plays.
#include "host/frontend/audio_pacer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <deque>
#include <vector>

namespace {

constexpr int cardRate = 49716;
constexpr double lead = 0.060;
constexpr double toneHz = 440;
constexpr double amplitude = 8000;
constexpr int seconds = 60;
constexpr int retracesPerSecond = 60;

struct DriftCase {
    const char* name;
    int deviceRate;
    double drift;  // how much faster than its rate the device takes samples
    int blockFrames;
};

const DriftCase driftCases[] = {
    {"cardRateExact", 49716, 0, 1024},
    {"cardRateFast3pc", 49716, 0.03, 1024},  // SDL's disk driver: it paces itself with sleeps
    {"cardRateSlow2pc", 49716, -0.02, 1024},
    {"rate48kExact", 48000, 0, 1024},
    {"rate48kFast01pc", 48000, 0.001, 512},
    {"rate44kSlow4pc", 44100, -0.04, 2048},
};

class Drift : public ::testing::TestWithParam<DriftCase> {};

// A minute of a 440 Hz tone, handed over a retrace at a time; the device
// takes a block whenever its own clock says one is due.
TEST_P(Drift, EverySampleReachesTheDeviceWithoutAGap) {
    const DriftCase& c = GetParam();
    frontend::AudioPacer pacer(cardRate, c.deviceRate, lead);
    std::deque<int16_t> queue(static_cast<size_t>(lead * c.deviceRate), 0);  // the lead, as the window primes it
    std::vector<int16_t> played, made;
    std::vector<int16_t> tone;
    uint64_t produced = 0;
    double owed = 0;
    int underruns = 0;
    double lowest = 1, highest = 0;
    for (int r = 0; r < seconds * retracesPerSecond; ++r) {
        uint64_t until = static_cast<uint64_t>(r + 1) * cardRate / retracesPerSecond;
        tone.clear();
        for (; produced < until; ++produced) {
            tone.push_back(static_cast<int16_t>(amplitude * std::sin(2 * M_PI * toneHz * produced / cardRate)));
        }
        made.clear();
        pacer.convert(tone.data(), tone.size(), queue.size(), made);
        queue.insert(queue.end(), made.begin(), made.end());
        owed += c.deviceRate * (1 + c.drift) / retracesPerSecond;
        while (owed >= c.blockFrames) {
            owed -= c.blockFrames;
            if (queue.size() < static_cast<size_t>(c.blockFrames)) ++underruns;
            for (int i = 0; i < c.blockFrames && !queue.empty(); ++i) {
                played.push_back(queue.front());
                queue.pop_front();
            }
        }
        if (r >= 10 * retracesPerSecond) {  // once the control has settled
            double level = static_cast<double>(queue.size()) / c.deviceRate;
            lowest = std::min(lowest, level);
            highest = std::max(highest, level);
        }
    }
    EXPECT_EQ(underruns, 0);
    // The queue stays near its lead: the device's blocks and the control's
    // settling move it, nothing cuts it back.
    EXPECT_GT(lowest, lead - 0.045) << "lowest " << lowest;
    EXPECT_LT(highest, lead + 0.045) << "highest " << highest;
    EXPECT_NEAR(pacer.correction(), c.drift, 0.003);

    // The played stream is the tone, continuous: no sample from it is missing
    // (a cut jumps the phase), none doubled, no silence put in.
    const size_t start = static_cast<size_t>(lead * c.deviceRate) + 200;  // the lead and the resampler's delay
    const double step = 2 * M_PI * toneHz / (c.deviceRate * (1 - std::abs(c.drift) - 0.01)) * amplitude;
    int quietRun = 0, longestQuiet = 0;
    double biggestStep = 0;
    int crossings = 0;
    for (size_t i = start; i < played.size(); ++i) {
        biggestStep = std::max(biggestStep, std::abs(double(played[i]) - double(played[i - 1])));
        quietRun = std::abs(played[i]) < 100 ? quietRun + 1 : 0;
        longestQuiet = std::max(longestQuiet, quietRun);
        if ((played[i - 1] < 0) != (played[i] < 0)) ++crossings;
    }
    EXPECT_LT(biggestStep, step * 1.05);
    EXPECT_LT(longestQuiet, 6);
    // Every period of the tone that went in came out: the tone's time that
    // was played is what went in less what is still queued (and the tone
    // before `start`, after the lead's silence).
    double queuedSeconds = static_cast<double>(queue.size()) / (c.deviceRate * (1 + c.drift));
    double skippedSeconds = (start - lead * c.deviceRate) / (c.deviceRate * (1 + c.drift));
    double playedToneSeconds = static_cast<double>(produced) / cardRate - queuedSeconds - skippedSeconds;
    EXPECT_NEAR(crossings / 2.0, toneHz * playedToneSeconds, 3);
}

INSTANTIATE_TEST_SUITE_P(Devices, Drift, ::testing::ValuesIn(driftCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Devices that no correction within bounds can follow: one far faster or
// slower than its rate says, one that stops taking samples for two seconds
// (a device paused by its system) and then goes on. The pitch never bends by
// more than maxCorrection: each second of the card's sound becomes a second
// of the device's at most 5% shorter or longer, and sound keeps coming.
TEST(AudioPacer, NoDeviceBendsThePitchPastTheBound) {
    struct Case {
        const char* name;
        double drift;
        double stallFrom, stallSeconds;
    };
    const Case cases[] = {
        {"10% fast", 0.10, 0, 0},
        {"10% slow", -0.10, 0, 0},
        {"stalled for 2 s", 0, 5, 2},
    };
    constexpr int deviceRate = 48000, blockFrames = 1024, testSeconds = 20;
    const double nominal = static_cast<double>(deviceRate) / cardRate;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        frontend::AudioPacer pacer(cardRate, deviceRate, lead);
        size_t queued = static_cast<size_t>(lead * deviceRate);
        std::vector<int16_t> tone(cardRate / retracesPerSecond, 1000), made;
        double owed = 0;
        size_t madeThisSecond = 0, inThisSecond = 0;
        double lowest = 2, highest = 0;  // the device's seconds made of each second of the card's
        for (int r = 0; r < testSeconds * retracesPerSecond; ++r) {
            made.clear();
            ASSERT_NO_THROW(pacer.convert(tone.data(), tone.size(), queued, made)) << "at retrace " << r;
            queued += made.size();
            madeThisSecond += made.size();
            inThisSecond += tone.size();
            double now = static_cast<double>(r) / retracesPerSecond;
            if (now < c.stallFrom || now >= c.stallFrom + c.stallSeconds) owed += deviceRate * (1 + c.drift) / retracesPerSecond;
            for (; owed >= blockFrames; owed -= blockFrames) queued -= std::min<size_t>(queued, blockFrames);
            if ((r + 1) % retracesPerSecond == 0) {
                double ratio = static_cast<double>(madeThisSecond) / inThisSecond / nominal;
                lowest = std::min(lowest, ratio);
                highest = std::max(highest, ratio);
                madeThisSecond = inThisSecond = 0;
            }
        }
        EXPECT_GE(lowest, 1 - frontend::AudioPacer::maxCorrection - 0.002);
        EXPECT_LE(highest, 1 + frontend::AudioPacer::maxCorrection + 0.002);
    }
}

}  // namespace
