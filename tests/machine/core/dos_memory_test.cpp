// SPDX-License-Identifier: MIT
// DOS's memory arena through INT 21h AH=48h (allocate) and 49h (free): a
// chain of memory control blocks that splits on allocation and joins free
// neighbours on release.
#include <gtest/gtest.h>

#include <cstdint>

#include "machine/dos.h"
#include "machine/machine.h"

namespace {

using machine::Dos;
using machine::Machine;

struct Answer {
    bool carry;
    uint16_t ax, bx;
};

Answer dosCall(Machine& m, uint16_t ax, uint16_t bx, uint16_t es) {
    platform::Registers r;
    r.ax = ax;
    r.bx = bx;
    r.es = es;
    m.softwareInterrupt(0x21, r);
    return {(r.flags & platform::flagCarry) != 0, r.ax, r.bx};
}
Answer allocate(Machine& m, uint16_t paragraphs) { return dosCall(m, 0x4800, paragraphs, 0); }
Answer release(Machine& m, uint16_t segment) { return dosCall(m, 0x4900, 0, segment); }

constexpr uint16_t arena = 0x3000 - 1;  // paragraphs of 70000h-9FFFFh after the first MCB

TEST(DosMemory, BlocksSplitJoinAndTheLargestIsReported) {
    Machine m;
    EXPECT_EQ(m.dos().largestFree(), arena);
    Answer a = allocate(m, 0x100), b = allocate(m, 0x200), c = allocate(m, 0x300);
    ASSERT_FALSE(a.carry || b.carry || c.carry);
    EXPECT_EQ(a.ax, 0x7001);
    EXPECT_EQ(b.ax, 0x7001 + 0x101);
    EXPECT_EQ(c.ax, 0x7001 + 0x101 + 0x201);
    const uint16_t rest = static_cast<uint16_t>(arena - 0x101 - 0x201 - 0x301);
    EXPECT_EQ(m.dos().largestFree(), rest);

    // Too much: not enough memory, and the largest block there is.
    Answer tooMuch = allocate(m, 0xF000);
    EXPECT_TRUE(tooMuch.carry);
    EXPECT_EQ(tooMuch.ax, Dos::errorNotEnoughMemory);
    EXPECT_EQ(tooMuch.bx, rest);

    // Freeing b leaves a hole of 0x200; a block of 0x180 goes into it, the
    // first fit, and leaves 0x7F paragraphs behind it.
    EXPECT_FALSE(release(m, b.ax).carry);
    Answer d = allocate(m, 0x180);
    ASSERT_FALSE(d.carry);
    EXPECT_EQ(d.ax, b.ax);
    EXPECT_EQ(allocate(m, 0xF000).bx, rest);

    // Freeing a block that is not one: bad block, nothing changes.
    Answer bad = release(m, 0x7005);
    EXPECT_TRUE(bad.carry);
    EXPECT_EQ(bad.ax, Dos::errorBadBlock);

    // Freeing everything joins the chain back into one block.
    for (uint16_t segment : {c.ax, a.ax, d.ax}) EXPECT_FALSE(release(m, segment).carry);
    EXPECT_EQ(m.dos().largestFree(), arena);
    Answer whole = allocate(m, arena);
    ASSERT_FALSE(whole.carry);
    EXPECT_EQ(whole.ax, 0x7001);
    EXPECT_EQ(m.dos().largestFree(), 0);
}

TEST(DosMemory, ReserveTakesFromTheArenaForTests) {
    Machine m;
    m.dos().reserve(0x2000);
    EXPECT_EQ(m.dos().largestFree(), arena - 0x2001);
    EXPECT_EQ(allocate(m, 332).ax, 0x7001 + 0x2001);
}

}  // namespace
