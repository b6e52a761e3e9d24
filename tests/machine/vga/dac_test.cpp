// SPDX-License-Identifier: MIT
// The DAC's index registers, component counter and auto-increment.
#include <gtest/gtest.h>

#include "tests/machine/vga/vga_fixture.h"

namespace {

using machine::Machine;
using machine::Rgb;

constexpr uint16_t readIndex = 0x3C7, writeIndex = 0x3C8, data = 0x3C9;

TEST(Dac, WritesAutoIncrementAfterTheThirdComponentAndKeepSixBits) {
    Machine m;
    m.out(writeIndex, 254);
    const uint8_t bytes[] = {1, 2, 3, 0xFF, 0x40, 0x3F, 7, 8, 9};  // the third entry wraps to 0
    for (uint8_t b : bytes) m.out(data, b);
    EXPECT_EQ(m.vga().dacEntry(254), (Rgb{1, 2, 3}));
    EXPECT_EQ(m.vga().dacEntry(255), (Rgb{0x3F, 0x00, 0x3F}));
    EXPECT_EQ(m.vga().dacEntry(0), (Rgb{7, 8, 9}));
    EXPECT_EQ(m.in(writeIndex), 1);
}

TEST(Dac, ReadsFollowTheReadIndexAndReportTheState) {
    Machine m;
    m.out(writeIndex, 10);
    for (uint8_t b : {11, 12, 13, 21, 22, 23}) m.out(data, b);
    EXPECT_EQ(m.in(readIndex), machine::Dac::stateWriting);
    m.out(readIndex, 10);
    EXPECT_EQ(m.in(readIndex), machine::Dac::stateReading);
    EXPECT_EQ(m.in(writeIndex), 11);  // 3C7h <- N sets the write index to N+1
    uint8_t got[6];
    for (uint8_t& g : got) g = m.in(data);
    EXPECT_EQ(std::vector<uint8_t>(got, got + 6), (std::vector<uint8_t>{11, 12, 13, 21, 22, 23}));
}

TEST(Dac, WritingAnIndexRestartsAtRed) {
    Machine m;
    m.out(writeIndex, 5);
    m.out(data, 30);  // red of 5, then the index is rewritten mid-entry
    m.out(writeIndex, 6);
    for (uint8_t b : {1, 2, 3}) m.out(data, b);
    EXPECT_EQ(m.vga().dacEntry(6), (Rgb{1, 2, 3}));
    m.out(readIndex, 6);
    EXPECT_EQ(m.in(data), 1);
    m.out(readIndex, 6);  // again: red first
    EXPECT_EQ(m.in(data), 1);
}

TEST(Dac, ReadingWithoutReloadingAfterWritesGivesTheEntryBefore) {
    // Separate read and write indices: 3C8h <- N leaves the read index at N-1.
    Machine m;
    m.out(writeIndex, 40);
    for (uint8_t b : {1, 2, 3}) m.out(data, b);
    m.out(writeIndex, 39);
    for (uint8_t b : {9, 9, 9}) m.out(data, b);
    m.out(writeIndex, 40);
    for (uint8_t b : {4, 5, 6}) m.out(data, b);
    EXPECT_EQ(m.in(data), 9);  // entry 39
}

}  // namespace
