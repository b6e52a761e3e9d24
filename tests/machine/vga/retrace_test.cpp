// SPDX-License-Identifier: MIT
// Vertical retrace and blanking from the virtual clock.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/machine/vga/vga_fixture.h"

namespace {

using machine::Machine;
using machine::Nanoseconds;
using namespace vgatest;

constexpr uint16_t status = 0x3DA;
constexpr uint8_t retraceBit = 0x08, displayDisabledBit = 0x01;

struct TimingCase {
    const char* name;
    machine::VideoCard card;
    uint16_t modeAx;  // 0 = stay in text mode
    uint64_t framesPerSecond;
    double hz;
};

class RetraceTiming : public ::testing::TestWithParam<TimingCase> {};

TEST_P(RetraceTiming, FramesPerVirtualSecondAndPulseLength) {
    const TimingCase& c = GetParam();
    Machine m(configFor(c.card));
    if (c.modeAx != 0) setMode(m, c.modeAx);
    int callbacks = 0;
    m.onRetrace = [&] { ++callbacks; };
    uint64_t before = m.vga().frameCount();
    m.idleUntil(m.now() + machine::nsPerSecond);
    EXPECT_EQ(m.vga().frameCount() - before, c.framesPerSecond);
    EXPECT_EQ(static_cast<uint64_t>(callbacks), c.framesPerSecond);
    EXPECT_NEAR(1e9 / static_cast<double>(m.vga().timing().periodNs), c.hz, 0.01);

    // Poll as the loader's waitRetrace does: the pulse lasts two lines.
    while (m.in(status)&retraceBit) {}
    while (!(m.in(status)&retraceBit)) {}
    Nanoseconds start = m.now();
    while (m.in(status)&retraceBit) {}
    double pulseUs = static_cast<double>(m.now() - start) / 1000.0;
    EXPECT_NEAR(pulseUs, 63.6, 3.0);
}

INSTANTIATE_TEST_SUITE_P(Modes, RetraceTiming,
                         ::testing::Values(TimingCase{"text", machine::VideoCard::vga, 0, 70, 70.09},
                                           TimingCase{"et4000", machine::VideoCard::et4000, 0x002E, 60, 59.94},
                                           TimingCase{"vesa", machine::VideoCard::vesa, 0x4F02, 60, 59.94}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Retrace, StatusBitsAcrossOneTextFrame) {
    // Sample 3DAh at every line of one frame: bit 3 on 2 of 449 lines, bit 0
    // on the 49 lines below the display and in every line's horizontal blanking.
    Machine m;
    const machine::FrameTiming& t = m.vga().timing();
    ASSERT_EQ(t.totalLines, 449u);
    ASSERT_EQ(t.displayLines, 400u);
    ASSERT_EQ(t.retraceStartLine, 412u);
    int retraceLines = 0, blankLines = 0;
    for (uint32_t line = 0; line < t.totalLines; ++line) {
        Nanoseconds midLine = t.lineStartNs(line) + 5 * machine::nsPerMicrosecond;  // inside the active part
        uint8_t s = t.status(midLine);
        retraceLines += (s & retraceBit) != 0;
        blankLines += (s & displayDisabledBit) != 0;
        if (s & retraceBit) { EXPECT_TRUE(line == 412 || line == 413) << line; }
    }
    EXPECT_EQ(retraceLines, 2);
    EXPECT_EQ(blankLines, 49);
    EXPECT_EQ(t.status(t.lineStartNs(10) + 30 * machine::nsPerMicrosecond) & displayDisabledBit, displayDisabledBit);
}

TEST(Retrace, ReadingStatusResetsTheAttributeFlipFlop) {
    Machine m;
    m.out(0x3C0, 0x01);  // index 1, flip-flop now at "data"
    m.in(status);
    m.out(0x3C0, 0x02);  // index again, not data
    m.out(0x3C0, 0x2A);  // data for index 2
    EXPECT_EQ(m.vga().peekAttribute(0x01), 0x01);
    EXPECT_EQ(m.vga().peekAttribute(0x02), 0x2A);
}

// Input Status 1's promise: over each stretch statusStableUntil gives, every
// nanosecond of the frame answers alike, and the stretches are the line's two
// halves, so there are at most two a line.
TEST(Retrace, StatusStaysAsPromisedToTheNextEdge) {
    for (uint16_t mode : {uint16_t{0}, uint16_t{0x4F02}}) {
        Machine m(configFor(machine::VideoCard::vesa));
        if (mode != 0) setMode(m, mode);
        const machine::FrameTiming& t = m.vga().timing();
        uint64_t stretches = 0;
        for (Nanoseconds from = 0; from < t.periodNs;) {
            const Nanoseconds until = t.statusStableUntil(from);
            ASSERT_GT(until, from);
            ASSERT_LE(until, t.periodNs);
            const uint8_t answer = t.status(from);
            for (Nanoseconds at = from + 1; at < until; ++at) ASSERT_EQ(t.status(at), answer) << from << " " << at;
            from = until;
            ++stretches;
        }
        EXPECT_LE(stretches, 2u * t.totalLines) << mode;
        EXPECT_GE(stretches, t.totalLines) << mode;
    }
}

// A busy wait across several frames, a mode set in between: every read answers
// what the beam says at that moment, repeats included.
TEST(Retrace, RepeatedStatusReadsAnswerTheBeamAtEachRead) {
    Machine m(configFor(machine::VideoCard::et4000));
    char* text = nullptr;
    size_t textSize = 0;
    std::FILE* traceStream = open_memstream(&text, &textSize);
    ASSERT_NE(traceStream, nullptr);
    m.trace().attach(traceStream);
    uint64_t reads = 0, edges = 0;
    uint8_t last = 0xFF;
    auto poll = [&](Nanoseconds length) {
        const Nanoseconds end = m.now() + length;
        while (m.now() < end) {
            const uint8_t value = m.in(status);
            ASSERT_EQ(value, m.vga().peekInputStatus()) << m.now();
            if (value != last) ++edges;
            last = value;
            ++reads;
        }
    };
    poll(40 * machine::nsPerMillisecond);
    setMode(m, 0x2E);
    poll(40 * machine::nsPerMillisecond);
    EXPECT_GT(reads, 10000u);
    EXPECT_GT(edges, 2000u);  // the display-enable bit toggles on every line
    // The trace's runs of repeats and its folded busy waits count every read.
    m.trace().flush();
    m.trace().attach(nullptr);
    std::fclose(traceStream);
    uint64_t traced = 0;
    for (const char* line = text; line && *line;) {
        const char* end = std::strchr(line, '\n');
        std::string l(line, end ? static_cast<size_t>(end - line) : std::strlen(line));
        if (l.find(" in 3da -> ") != std::string::npos) {
            size_t times = l.find("(x");
            traced += times == std::string::npos ? 1 : std::stoull(l.substr(times + 2));
        } else if (size_t folded = l.find(" in 3da x"); folded != std::string::npos) {
            traced += std::stoull(l.substr(folded + 9));
        }
        line = end ? end + 1 : nullptr;
    }
    std::free(text);
    EXPECT_EQ(traced, reads);
}

}  // namespace
