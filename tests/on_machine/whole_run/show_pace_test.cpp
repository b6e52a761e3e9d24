// SPDX-License-Identifier: MIT
// A few seconds of the show loop on the machine, retrace by retrace: the
// colours move one entry every two retraces (the loop's own wait, then the
// wait inside the cycling step). Silent, every step is exactly two retraces
// apart on every CPU profile; with music the driver's timer interrupt now and
// then covers a whole retrace pulse while the loop polls, and that step comes
// a retrace late, never early.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "program/assets/assets.h"
#include "host/frontend/session.h"
#include "machine/keyboard/key_codes.h"
#include "machine/keyboard/keyboard.h"
#include "machine/machine.h"
#include "machine/sound/sound_blaster.h"
#include "machine/vga/vga.h"
#include "tests/support/palette_rotation.h"
#include "tests/support/run_bound.h"

namespace {

using machine::Nanoseconds;

struct PaceCase {
    const char* name;
    const char* cpu;
    bool music;
};

const PaceCase paceCases[] = {
    {"silent386", "386", false},
    {"silent486", "486", false},
    {"silentPentium", "pentium", false},
    {"music486", "486", true},
};

class ShowPace : public ::testing::TestWithParam<PaceCase> {};

TEST_P(ShowPace, EveryColourStepComesTwoRetracesAfterTheLast) {
    const PaceCase& c = GetParam();
    machine::MachineConfig config;
    config.cpu = machine::cpuProfileByName(c.cpu);
    ASSERT_NE(config.cpu, nullptr);
    config.sound.present = c.music;
    frontend::Session session(config);
    machine::Machine& m = session.machine();
    m.soundBlaster().setAudioWanted(false);  // the pace is the point, not the sound

    assets::resetAssets();
    const assets::Palette stored = assets::picturePalette;
    const Nanoseconds escapeAt = 6 * machine::nsPerSecond;  // about 4 s of cycling after the reveal
    std::map<uint64_t, uint64_t> gaps;                      // retraces between two colour steps -> how often
    uint64_t retracesSinceStep = 0, steps = 0;
    bool cycling = false, notARotation = false;
    int lastRotation = 0;
    m.onRetrace = [&] {
        if (!m.vga().isGraphicsMode() || m.now() >= escapeAt) return;
        const int rotation = testing_support::rotationOf(assets::picturePalette, stored);
        if (rotation < 0) {
            notARotation = true;
            return;
        }
        ++retracesSinceStep;
        const int moved = (rotation - lastRotation + testing_support::cycledEntries) % testing_support::cycledEntries;
        lastRotation = rotation;
        if (moved == 0) return;
        if (cycling) ++gaps[retracesSinceStep * 100 + static_cast<uint64_t>(moved)];
        cycling = true;
        retracesSinceStep = 0;
        ++steps;
    };
    m.keyboard().schedule({{escapeAt, machine::keyEscape, true},
                           {escapeAt + 100 * machine::nsPerMillisecond, machine::keyEscape, false}});
    session.stopAt(escapeAt + testbound::afterEscape);
    const frontend::SessionResult result = session.run();
    ASSERT_EQ(result.end, frontend::SessionResult::End::exited) << result.fault;

    EXPECT_FALSE(notARotation);
    ASSERT_GT(steps, 100u) << "the show loop ran for seconds";
    // Keys of `gaps`: retraces since the step before x 100 + entries moved.
    std::string seen;
    for (const auto& [key, count] : gaps) {
        seen += std::to_string(key / 100) + " retraces, " + std::to_string(key % 100) +
                " entries: " + std::to_string(count) + "; ";
    }
    if (!c.music) {
        EXPECT_EQ(gaps.size(), 1u) << seen;
        EXPECT_EQ(gaps[201], steps - 1) << "one entry every two retraces, without exception: " << seen;
    } else {
        const uint64_t late = gaps.count(301) ? gaps[301] : 0;
        EXPECT_EQ(gaps[201] + late, steps - 1) << "one entry every two retraces, now and then three: " << seen;
        EXPECT_LT(late * 20, steps) << seen;
    }
}

INSTANTIATE_TEST_SUITE_P(Profiles, ShowPace, ::testing::ValuesIn(paceCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
