// SPDX-License-Identifier: MIT
// The trace's lines for runs of reads: identical reads as one line with a
// count, a busy wait as one line with each value's count and the last value,
// short runs line by line as they came; other lines keep their form.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "machine/trace.h"

namespace {

// Feeds runs of port reads to a Trace and compares the text it writes, character for character.
// traceOf() expands each Read into count separate portIn() calls, so the folding seen in the
// result is the trace's own work. Virtual time starts at 1 s and moves 1 us per read, which makes
// the printed times reveal a read's position. The closing portOut() ends the last run and, by its
// own time, shows how many reads came before it.
struct Read {
    uint16_t port;
    uint8_t value;
    uint64_t count = 1;
};

// Reads 1 us apart from 1 s on, with an OUT to 3c4 after them.
std::string traceOf(const std::vector<Read>& reads) {
    char* text = nullptr;
    size_t size = 0;
    std::FILE* stream = open_memstream(&text, &size);
    machine::Trace trace;
    trace.attach(stream);
    machine::Nanoseconds t = machine::nsPerSecond;
    for (const Read& r : reads) {
        for (uint64_t i = 0; i < r.count; ++i, t += 1000) trace.portIn(t, r.port, r.value);
    }
    trace.portOut(t, 0x3c4, 0x0b);
    trace.flush();
    // Closing comes before text and size are used: the stream sets them on a flush or close, and
    // the buffer is then the caller's to free.
    std::fclose(stream);
    std::string out(text, size);
    std::free(text);
    return out;
}

TEST(Trace, RunsOfReadsTakeOneLineWhenTheyAreABusyWait) {
    struct Case {
        const char* name;
        std::vector<Read> reads;
        const char* lines;
    };
    // Three stretches of equal values stay separate lines, five become one. A folded line lists
    // values in order of first appearance with their totals: 25 + 25 zeros, 7 + 6 ones and a
    // single 09 make x64.
    const std::vector<Case> cases = {
        {"one read", {{0x3c5, 0x03}}, "1.000000 in 3c5 -> 03\n"},
        {"identical reads", {{0x3da, 0x00, 5}}, "1.000000 in 3da -> 00 (x5)\n"},
        {"two changes stay as they came",
         {{0x3c5, 0x03}, {0x3c5, 0x05, 2}, {0x3c5, 0x03}},
         "1.000000 in 3c5 -> 03\n1.000001 in 3c5 -> 05 (x2)\n1.000003 in 3c5 -> 03\n"},
        {"another port ends a run",
         {{0x3da, 0x00, 2}, {0x3c5, 0x01}, {0x3da, 0x00}},
         "1.000000 in 3da -> 00 (x2)\n1.000002 in 3c5 -> 01\n1.000003 in 3da -> 00\n"},
        {"a wait for the retrace: the scanline bit alternates, then 09",
         {{0x3da, 0x00, 25}, {0x3da, 0x01, 7}, {0x3da, 0x00, 25}, {0x3da, 0x01, 6}, {0x3da, 0x09}},
         "1.000000 in 3da x64: 00 x50, 01 x13, 09 x1 (last 09)\n"},
        {"the last value need not be a new one",
         {{0x3da, 0x09, 3}, {0x3da, 0x01}, {0x3da, 0x00, 2}, {0x3da, 0x01}, {0x3da, 0x00}},
         "1.000000 in 3da x8: 09 x3, 01 x2, 00 x3 (last 00)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint64_t reads = 0;
        for (const Read& r : c.reads) reads += r.count;
        char out[40];
        // One microsecond per read turns the count into the fraction: 64 reads put the OUT at
        // 1.000064.
        std::snprintf(out, sizeof out, "1.%06llu out 3c4 <- 0b\n", static_cast<unsigned long long>(reads));
        EXPECT_EQ(traceOf(c.reads), std::string(c.lines) + out);
    }
}

TEST(Trace, AFoldedWaitStartsAfreshForTheNextRun) {
    std::string out = traceOf({{0x3da, 0x00},
                               {0x3da, 0x01},
                               {0x3da, 0x00},
                               {0x3da, 0x01},
                               {0x3c5, 0x07},
                               {0x3da, 0x01},
                               {0x3da, 0x00},
                               {0x3da, 0x01},
                               {0x3da, 0x00}});
    // Both groups of four reads have three changes of value, enough to fold. The second starts
    // with 01 and so lists it first, and its counts begin again from zero.
    EXPECT_EQ(out,
              "1.000000 in 3da x4: 00 x2, 01 x2 (last 01)\n"
              "1.000004 in 3c5 -> 07\n"
              "1.000005 in 3da x4: 01 x2, 00 x2 (last 00)\n"
              "1.000009 out 3c4 <- 0b\n");
}

}  // namespace
