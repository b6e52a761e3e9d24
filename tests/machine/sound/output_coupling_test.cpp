// SPDX-License-Identifier: MIT
// The Sound Blaster's AC-coupled line out: steady levels are blocked, what
// can be heard passes unchanged.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "machine/sound/output_coupling.h"
#include "machine/sound/sound_blaster.h"

namespace {

// Sends sample vectors through a coupling and checks that a constant level decays to zero, that
// tones keep their peak while their offset disappears, and that a stream handed over in two calls
// comes out as it would from one. The filter carries its state between calls, so unrelated signals
// need separate objects.
constexpr int rate = machine::SoundBlaster::sampleRateHz;

TEST(OutputCoupling, AStepInLevelDiesAwayWithinASecond) {
    machine::OutputCoupling coupling(rate);
    std::vector<int16_t> out(static_cast<size_t>(rate), int16_t{-932});
    coupling.apply(out, 0);
    EXPECT_LT(out[0], -900);  // the step itself passes
    EXPECT_EQ(out.back(), 0);
}

TEST(OutputCoupling, AudibleTonesPassAtFullLevel) {
    for (double hz : {20.0, 100.0, 1000.0, 10000.0}) {
        SCOPED_TRACE(hz);
        machine::OutputCoupling coupling(rate);
        std::vector<int16_t> out;
        for (int i = 0; i < 2 * rate; ++i) {
            out.push_back(static_cast<int16_t>(std::lround(-900 + 10000 * std::sin(2 * M_PI * hz * i / rate))));
        }
        coupling.apply(out, 0);
        int peak = 0;
        long long sum = 0;
        // The first second is skipped because the -900 offset is still decaying there. The second
        // that remains holds a whole number of cycles of each tone, so the sine sums to about zero
        // and the mean shows leftover offset.
        for (size_t i = static_cast<size_t>(rate); i < out.size(); ++i) {
            peak = std::max(peak, std::abs(static_cast<int>(out[i])));
            sum += out[i];
        }
        EXPECT_NEAR(peak, 10000, 60);  // -0.05 dB at 20 Hz at most
        EXPECT_NEAR(static_cast<double>(sum) / rate, 0.0, 5.0);
    }
}

TEST(OutputCoupling, ApplyFiltersOnlyTheNewSamplesAndGoesOnWhereItStopped) {
    std::vector<int16_t> whole(4000), parts;
    for (size_t i = 0; i < whole.size(); ++i) whole[i] = static_cast<int16_t>((i * 7919) % 20000 - 12000);
    machine::OutputCoupling once(rate), inParts(rate);
    std::vector<int16_t> expected = whole;
    once.apply(expected, 0);
    parts.assign(whole.begin(), whole.begin() + 1234);
    inParts.apply(parts, 0);
    parts.insert(parts.end(), whole.begin() + 1234, whole.end());
    // The second argument is the index where filtering starts. Starting again at 0 would filter
    // the first 1234 samples twice.
    inParts.apply(parts, 1234);
    EXPECT_EQ(parts, expected);
}

}  // namespace
