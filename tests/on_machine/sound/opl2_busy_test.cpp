// SPDX-License-Identifier: MIT
// The OPL2 needs 3.35 us after an index write and 23.5 us after a data write
// before it takes the next one. The chip counts the writes that come sooner;
// neither the loader's probe and song control nor the driver make any, on any
// CPU.
#include <gtest/gtest.h>

#include <vector>

#include "host/frontend/session.h"
#include "machine/keyboard/keyboard.h"
#include "machine/machine.h"
#include "machine/opl2/opl2.h"
#include "machine/sound/sound_blaster.h"
#include "tests/support/run_bound.h"

namespace {

using machine::Machine;
using machine::nsPerMicrosecond;

// Drives the FM chip through its two ports and compares the chip's count of early writes with the
// expected one. The first test plays short tables of port steps, some too fast and some slow
// enough, which shows that the count reacts to timing. The second relies on that count: it runs
// the whole show to its exit under three CPU profiles and expects zero.
constexpr uint16_t indexPort = 0x228, dataPort = 0x229;

// Only statusReads and wait use the amount; the index and data steps carry 0 and ignore it.
struct Step {
    enum Kind { index, data, statusReads, wait } kind;
    uint32_t amount;  // reads, or nanoseconds of waiting
};

struct Case {
    const char* what;
    std::vector<Step> steps;
    uint64_t early;
};

TEST(Opl2Busy, WritesThatComeTooSoonAreCounted) {
    // Status reads act as delays because each one takes machine time: 3 are enough after an index
    // write, while after a data write 20 are too few and 35 suffice. A wait gives the time
    // directly, so 2000 ns falls short of the 3350 needed after an index write and 4000 ns passes
    // it.
    const Case cases[] = {
        {"index, then data at once", {{Step::index, 0}, {Step::data, 0}}, 1},
        {"index, 2 us, data", {{Step::index, 0}, {Step::wait, 2000}, {Step::data, 0}}, 1},
        {"index, 3 status reads, data", {{Step::index, 0}, {Step::statusReads, 3}, {Step::data, 0}}, 0},
        {"data, 20 status reads, index",
         {{Step::index, 0}, {Step::statusReads, 6}, {Step::data, 0}, {Step::statusReads, 20}, {Step::index, 0}},
         1},
        {"data, 23 us, index",
         {{Step::index, 0}, {Step::statusReads, 6}, {Step::data, 0}, {Step::wait, 22'000}, {Step::index, 0}},
         1},
        {"the driver's waits: 6 and 35 status reads",
         {{Step::index, 0},
          {Step::statusReads, 6},
          {Step::data, 0},
          {Step::statusReads, 35},
          {Step::index, 0},
          {Step::statusReads, 6},
          {Step::data, 0}},
         0},
        {"two data writes back to back", {{Step::index, 0}, {Step::wait, 4000}, {Step::data, 0}, {Step::data, 0}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new machine for each case starts the count at zero and leaves no earlier write to wait
        // for.
        Machine m;
        for (const Step& s : c.steps) {
            switch (s.kind) {
                case Step::index: m.out(indexPort, 0x20); break;
                case Step::data: m.out(dataPort, 0x01); break;
                case Step::statusReads:
                    for (uint32_t i = 0; i < s.amount; ++i) m.in(indexPort);
                    break;
                case Step::wait: m.spend(s.amount); break;
            }
        }
        EXPECT_EQ(m.soundBlaster().opl()->earlyWrites(), c.early);
    }
}

TEST(Opl2Busy, TheShowMakesNoWriteTooSoonOnAnyCpu) {
    for (const machine::CpuProfile* cpu :
         {&machine::cpuProfile386(), &machine::cpuProfile486(), &machine::cpuProfilePentium()}) {
        SCOPED_TRACE(cpu->name);
        machine::MachineConfig config;
        config.cpu = cpu;
        frontend::Session session(config);
        Machine& m = session.machine();
        m.soundBlaster().setAudioWanted(false);  // nobody listens: the chip's ports behave the same
        const machine::Nanoseconds escapeAt = 5 * machine::nsPerSecond;
        m.keyboard().schedule({{escapeAt, machine::keyEscape, true},
                               {escapeAt + 100 * machine::nsPerMillisecond, machine::keyEscape, false}});
        // Guards against an empty pass: a show that never played a note could also end with no
        // early writes.
        uint8_t keyedDuringShow = 0;
        m.onRetrace = [&] {
            // Samples only the last second before Escape, from 4 s to 5 s, when the song should be
            // under way.
            if (m.now() > escapeAt - machine::nsPerSecond && m.now() < escapeAt) {
                // Bit 0x20 of registers B0h to B8h is key-on for the nine channels. The bits are
                // ORed over the retraces, so one sounding note is enough.
                for (uint8_t v = 0; v < 9; ++v)
                    keyedDuringShow |= m.soundBlaster().opl()->peekRegister(0xB0 + v) & 0x20;
            }
        };
        session.stopAt(escapeAt + testbound::afterEscape);
        const frontend::SessionResult result = session.run();
        ASSERT_EQ(result.end, frontend::SessionResult::End::exited) << result.fault;
        EXPECT_NE(keyedDuringShow, 0) << "the song played";
        EXPECT_EQ(m.soundBlaster().opl()->earlyWrites(), 0u);
    }
}

}  // namespace
