// SPDX-License-Identifier: MIT
// A timer whose handler takes longer than its period: the program never runs
// again. The machine says so as a fault instead of spinning for ever.
#include <gtest/gtest.h>

#include <string>

#include "machine/bios_data_area.h"
#include "machine/errors.h"
#include "machine/keyboard/keyboard.h"
#include "machine/machine.h"

namespace {

using machine::Machine;
using machine::Nanoseconds;
using machine::nsPerMicrosecond;
using machine::nsPerSecond;

struct Case {
    Nanoseconds handlerNs;  // the handler's own time; the PIT's period is 50 us
    bool starves;
};

class TimerHandlerCost : public ::testing::TestWithParam<Case> {};

TEST_P(TimerHandlerCost, AHandlerLongerThanItsPeriodIsAFault) {
    const Case& c = GetParam();
    Machine m;
    uint16_t id = m.addCallback([&](platform::Registers&) {
        m.spend(c.handlerNs);
        m.out(0x20, 0x20);
    });
    m.writeStub(0x7000, id, true);
    m.setVector(8, platform::FarPtr{0x0000, 0x0700});
    m.out(0x43, 0x36);
    m.out(0x40, 60);  // 19,886 Hz
    m.out(0x40, 0);
    // The program's own work: one port read after another.
    uint64_t reads = 0;
    try {
        while (m.now() < 3 * nsPerSecond) {
            m.in(0x61);
            ++reads;
        }
        EXPECT_FALSE(c.starves) << "ran " << reads << " reads";
    } catch (const machine::MachineFault& fault) {
        EXPECT_TRUE(c.starves) << fault.what();
        std::string what = fault.what();
        EXPECT_NE(what.find("interrupt handlers"), std::string::npos) << what;
        EXPECT_NE(what.find("IRQ 0"), std::string::npos) << what;
        EXPECT_NE(what.find("19886 Hz"), std::string::npos) << what;
        EXPECT_LT(m.now(), 2 * nsPerSecond);  // said after a virtual second, not at the end
    }
}

INSTANTIATE_TEST_SUITE_P(Costs, TimerHandlerCost,
                         ::testing::Values(Case{30 * nsPerMicrosecond, false}, Case{45 * nsPerMicrosecond, false},
                                           Case{60 * nsPerMicrosecond, true}, Case{500 * nsPerMicrosecond, true}),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return "case" + std::to_string(info.index);
                         });

// One handler that holds the machine for seconds (the keyboard BIOS in Pause,
// with the timer ticking inside it) is no starvation: the program runs on
// once it returns.
TEST(TimerHandlerCost, ALongPauseInsideOneHandlerIsNoFault) {
    Machine m;
    m.keyboard().schedule({{100 * machine::nsPerMillisecond, machine::keyPause, true},
                           {150 * machine::nsPerMillisecond, machine::keyPause, false},
                           {3 * nsPerSecond, machine::keyA, true},
                           {3 * nsPerSecond + 50 * machine::nsPerMillisecond, machine::keyA, false}});
    // The program's work goes on through and after the pause.
    EXPECT_NO_THROW({
        while (m.now() < 5 * nsPerSecond) m.in(0x61);
    });
    EXPECT_GE(m.memory().read16(machine::bda::timerTicks), 90) << "the timer kept ticking";
}

// Nor is one handler that keeps interrupts off for two seconds: the timer's
// request waits meanwhile and is taken the moment it returns.
TEST(TimerHandlerCost, OneLongHandlerWithInterruptsOffIsNoFault) {
    Machine m;
    int entered = 0;
    uint16_t id = m.addCallback([&](platform::Registers&) {
        ++entered;
        m.spend(2 * nsPerSecond);
        m.out(0x20, 0x20);
    });
    m.writeStub(0x7000, id, true);
    m.setVector(0x0B, platform::FarPtr{0x0000, 0x0700});  // IRQ 3
    m.out(0x21, 0xF0);                                    // IRQ 3 unmasked
    m.pic().raise(3);
    EXPECT_NO_THROW({
        while (m.now() < 4 * nsPerSecond) m.in(0x61);
    });
    EXPECT_EQ(entered, 1);
}

}  // namespace
