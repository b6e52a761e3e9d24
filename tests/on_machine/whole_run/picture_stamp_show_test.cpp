// SPDX-License-Identifier: MIT
// The whole show, every retrace rendered: wherever the VGA's picture stamp
// stays the same from one retrace to the next, so does the frame, in the
// reveal, the cycling, the fade and the end screen's blinking text.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "host/frontend/session.h"
#include "machine/keyboard/keyboard.h"
#include "machine/machine.h"
#include "machine/vga/vga.h"
#include "tests/support/run_bound.h"

namespace {

struct StampShowCase {
    const char* name;
    machine::VideoCard card;
    bool vesaBios;
    const char* cpu;
};

const StampShowCase stampShowCases[] = {
    {"et4000", machine::VideoCard::et4000, false, "486"},
    {"vesa386", machine::VideoCard::vesa, false, "386"},
    {"paradiseWithVesa", machine::VideoCard::paradise, true, "pentium"},
    {"plainVga", machine::VideoCard::vga, false, "486"},
};

class StampShow : public ::testing::TestWithParam<StampShowCase> {};

TEST_P(StampShow, AnUnchangedStampIsAnUnchangedFrame) {
    const StampShowCase& c = GetParam();
    machine::MachineConfig config;
    config.video.card = c.card;
    config.video.vesaBios = c.vesaBios;
    config.cpu = machine::cpuProfileByName(c.cpu);
    ASSERT_NE(config.cpu, nullptr);
    frontend::Session session(config);
    machine::Machine& m = session.machine();
    const machine::Nanoseconds escapeAt = 8 * machine::nsPerSecond;  // the cycling under way
    m.keyboard().schedule({{escapeAt, machine::keyEscape, true},
                           {escapeAt + 100 * machine::nsPerMillisecond, machine::keyEscape, false}});
    std::optional<machine::PictureStamp> lastStamp;
    machine::Frame last, now;
    uint64_t kept[2] = {0, 0}, moved[2] = {0, 0}, wrong = 0;  // [text, graphics]
    m.onRetrace = [&] {
        machine::PictureStamp stamp = m.vga().pictureStamp();
        m.vga().render(now);
        const int mode = m.vga().isGraphicsMode() ? 1 : 0;
        if (lastStamp == stamp) {
            ++kept[mode];
            if (now.width != last.width || now.pixels != last.pixels) ++wrong;
        } else {
            ++moved[mode];
        }
        lastStamp = stamp;
        std::swap(last, now);
    };
    session.stopAt(escapeAt + testbound::afterEscape);
    frontend::SessionResult result = session.run();
    // Past the program's end: the text screen left behind, its cursor blinking.
    m.idleUntil(m.now() + machine::nsPerSecond);
    ASSERT_EQ(result.end, frontend::SessionResult::End::exited) << result.fault;
    EXPECT_EQ(wrong, 0u);
    EXPECT_GT(kept[0], 0u);
    EXPECT_GT(moved[0], 0u);
    if (c.card != machine::VideoCard::vga) {
        EXPECT_GT(kept[1], 0u);
        EXPECT_GT(moved[1], 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Cards, StampShow, ::testing::ValuesIn(stampShowCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
