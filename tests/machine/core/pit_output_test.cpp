// SPDX-License-Identifier: MIT
// The 8254's OUT line on channel 0 when a control byte is written: it goes to
// its mode's starting level at once, and a rise raises IRQ0.
#include <gtest/gtest.h>

#include <string>

#include "machine/machine.h"

namespace {

using machine::Machine;
using machine::Nanoseconds;
using machine::nsPerMicrosecond;

struct Case {
    const char* what;
    uint8_t controlByte;
    Nanoseconds intoPeriod;  // since the BIOS's last tick (its period is 54.9 ms, OUT low from 27.5 ms)
    int interruptsAtOnce;
};

class PitControlByte : public ::testing::TestWithParam<Case> {};

TEST_P(PitControlByte, RaisesIrq0WhenOutRises) {
    const Case& c = GetParam();
    Machine m;
    int entered = 0;
    uint16_t id = m.addCallback([&](platform::Registers&) {
        ++entered;
        m.out(0x20, 0x20);
    });
    m.writeStub(0x7000, id, true);
    m.setVector(8, platform::FarPtr{0x0000, 0x0700});
    // The first BIOS tick, then into its next period.
    Nanoseconds firstTick = m.pit().channel0PeriodNs();
    m.idleUntil(firstTick + c.intoPeriod);
    ASSERT_EQ(entered, 1);
    m.out(0x43, c.controlByte);
    m.spend(1);
    EXPECT_EQ(entered, 1 + c.interruptsAtOnce);
    // The count starts a new period; its first tick comes a whole period later.
    m.out(0x40, 0x00);
    m.out(0x40, 0x10);  // 4,096 counts: 3.43 ms
    Nanoseconds loaded = m.now();
    m.idleUntil(loaded + 3400 * nsPerMicrosecond);
    EXPECT_EQ(entered, 1 + c.interruptsAtOnce);
    m.idleUntil(loaded + 3500 * nsPerMicrosecond);
    EXPECT_EQ(entered, 2 + c.interruptsAtOnce);
}

INSTANTIATE_TEST_SUITE_P(
    Moments, PitControlByte,
    ::testing::Values(Case{"mode 3, OUT high in the first half", 0x36, 10'000 * nsPerMicrosecond, 0},
                      Case{"mode 3, OUT low in the second half", 0x36, 40'000 * nsPerMicrosecond, 1},
                      Case{"mode 3 just before the half", 0x36, 27'400 * nsPerMicrosecond, 0},
                      Case{"mode 3 just after the half", 0x36, 27'500 * nsPerMicrosecond, 1},
                      Case{"mode 2 written in mode 3's second half", 0x34, 40'000 * nsPerMicrosecond, 1},
                      Case{"mode 2 written in mode 3's first half", 0x34, 10'000 * nsPerMicrosecond, 0}),
    [](const ::testing::TestParamInfo<Case>& info) { return "case" + std::to_string(info.index); });

}  // namespace
