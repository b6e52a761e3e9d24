// SPDX-License-Identifier: MIT
// The machine's core: clock, PIC, PIT, interrupt delivery, vectors, native code.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include "machine/bios_data_area.h"
#include "machine/errors.h"
#include "machine/machine.h"

namespace {

using machine::Machine;
using machine::Nanoseconds;

// Drives a bare Machine through its ports, registers and virtual clock and checks what the core
// does in return. The interrupt tests share one pattern: register a callback, write a stub for its
// id into memory, point vector 8 at the stub, then let time pass with idleUntil() or spend() and
// count the entries. Other tests enter native code with farCall() or DOS with softwareInterrupt().
// The last ones map a PromisingDevice to a port and count how often a read really reaches it.
TEST(MachineCore, BiosTickRunsAtEighteenPointTwoHertz) {
    Machine m;
    m.idleUntil(machine::nsPerSecond * 10);
    uint32_t ticks = m.memory().read16(machine::bda::timerTicks);
    EXPECT_EQ(ticks, 182u);  // 10 s x 1,193,182 / 65,536
}

TEST(MachineCore, PitReprogrammedToDriverRate) {
    Machine m;
    int count = 0;
    uint16_t id = m.addCallback([&](platform::Registers&) {
        ++count;
        // The end-of-interrupt lets the PIC pass the next IRQ0; without it count would stop at 1.
        m.out(0x20, 0x20);
    });
    m.writeStub(0x7000, id, true);
    // Segment 0700h, offset 0 is linear 0x7000, where the stub was just written.
    m.setVector(8, platform::FarPtr{0x0000, 0x0700});
    m.out(0x43, 0x36);
    // 0x36 selects channel 0, mode 3, low byte then high byte, so the order of these two writes
    // matters: 12,428 is 0x308C, sent as 0x8C and 0x30.
    m.out(0x40, 12428 & 0xFF);
    m.out(0x40, 12428 >> 8);
    Nanoseconds start = m.now();
    m.idleUntil(start + machine::nsPerSecond);
    EXPECT_EQ(count, 96);  // 1,193,182 / 12,428 = 96.0
}

TEST(MachineCore, InterruptWaitsForEoiAndInterruptFlag) {
    Machine m;
    int entered = 0;
    uint16_t id = m.addCallback([&](platform::Registers&) { ++entered; });  // no EOI
    m.writeStub(0x7000, id, true);
    m.setVector(8, platform::FarPtr{0x0000, 0x0700});
    m.idleUntil(machine::nsPerSecond);
    EXPECT_EQ(entered, 1);  // IRQ0 stays in service without an EOI
    m.out(0x20, 0x20);
    m.idleUntil(2 * machine::nsPerSecond);
    EXPECT_EQ(entered, 2);

    m.setInterruptFlag(false);
    // Interrupts are off before the EOI; the other way round the waiting IRQ0 could enter as time
    // passes and the count would not show what the flag does.
    m.out(0x20, 0x20);
    m.spend(machine::nsPerSecond);
    EXPECT_EQ(entered, 2);  // requested, but CLI holds it
    m.setInterruptFlag(true);
    m.spend(1);
    EXPECT_EQ(entered, 3);
}

TEST(MachineCore, JumpIntoMemoryWithoutCodeIsAFault) {
    Machine m;
    platform::Registers r;
    EXPECT_THROW(m.farCall(platform::FarPtr{0x0000, 0x5000}, r), machine::MachineFault);
}

TEST(MachineCore, NearJumpInFrontOfAStubIsFollowed) {
    Machine m;
    bool called = false;
    uint16_t id = m.addCallback([&](platform::Registers& r) {
        called = true;
        r.ax = static_cast<uint16_t>(r.cs);
    });
    uint32_t base = 0x70000;
    m.memory().write8(base, 0xE9);  // jmp +0x10
    // The displacement counts from the end of the three-byte jump: base + 3 + 0x10 = base + 0x13,
    // where the stub goes.
    m.memory().write16(base + 1, 0x0010);
    m.writeStub(base + 0x13, id, false);
    platform::Registers r;
    m.farCall(platform::FarPtr{0x0000, 0x7000}, r);
    EXPECT_TRUE(called);
    EXPECT_EQ(r.ax, 0x7000);
}

TEST(MachineCore, DosAllocatesAndPrints) {
    Machine m;
    std::string out;
    m.onStandardOutput = [&](const uint8_t* b, size_t n) { out.append(reinterpret_cast<const char*>(b), n); };
    platform::Registers r;
    r.ax = 0x4800;
    r.bx = 332;
    m.softwareInterrupt(0x21, r);
    EXPECT_EQ(r.flags & platform::flagCarry, 0);
    EXPECT_EQ(r.ax, 0x7001);
    platform::Registers r2;
    r2.ax = 0x4800;
    r2.bx = 332;
    m.softwareInterrupt(0x21, r2);
    // The first block takes 332 paragraphs and the next block's control block one more, hence 333.
    EXPECT_EQ(r2.ax, 0x7001 + 333);

    // Function 09h prints up to the dollar sign, so neither the rest nor the terminating zero
    // copied along may reach out.
    const char text[] = "Hi\n\r$ignored";
    for (size_t i = 0; i < sizeof text; ++i) m.memory().write8(0x60000 + i, static_cast<uint8_t>(text[i]));
    platform::Registers p;
    p.ax = 0x0900;
    p.ds = 0x6000;
    p.dx = 0;
    m.softwareInterrupt(0x21, p);
    EXPECT_EQ(out, "Hi\n\r");

    platform::Registers e;
    e.ax = 0x4C03;
    try {
        m.softwareInterrupt(0x21, e);
        FAIL();
    } catch (const machine::ProgramExit& x) { EXPECT_EQ(x.status, 3); }
}

// A device that promises its answer until a set time: the machine answers
// repeats within the promise itself, at the same cost, and asks the device
// again after anything but time passing.
class PromisingDevice : public machine::PortDevice {
public:
    uint8_t readPort(uint16_t) override {
        ++reads;
        return answer;
    }
    void writePort(uint16_t, uint8_t value) override { answer = value; }
    Nanoseconds answerStableUntil(uint16_t) const override { return stableUntil; }
    uint8_t answer = 0x11;
    Nanoseconds stableUntil = 0;
    int reads = 0;
};

TEST(MachineCore, RepeatedReadsWithinADevicePromiseSkipTheDevice) {
    constexpr uint16_t port = 0x300, otherPort = 0x301;
    struct Case {
        const char* name;
        std::function<void(Machine&, PromisingDevice&)> between;  // done after the first read
        int deviceReads;                                          // of the ten reads that follow
        int promiseReads = 1000;  // how many reads' time the device promises from the first read
    };
    const Case cases[] = {
        {"onlyReads", [](Machine&, PromisingDevice&) {}, 0},
        {"writeToTheDevice", [](Machine& m, PromisingDevice&) { m.out(port, 0x22); }, 1},
        {"writeElsewhere", [](Machine& m, PromisingDevice&) { m.out(0x80, 0x00); }, 1},
        {"otherPortRead", [](Machine& m, PromisingDevice&) { m.in(otherPort); }, 1},
        {"biosCall",
         [](Machine& m, PromisingDevice&) {
             platform::Registers r;
             r.ax = 0x0F00;
             m.softwareInterrupt(0x10, r);
         },
         1},
        {"deviceForgets",
         [](Machine& m, PromisingDevice& d) {
             d.answer = 0x33;
             m.forgetPortAnswer();
         },
         1},
        {"promiseRunsOut", [](Machine&, PromisingDevice&) {}, 6, 5},
    };
    for (const Case& c : cases) {
        Machine m;
        PromisingDevice device;
        m.ports().map(port, otherPort, &device);
        const Nanoseconds firstRead = m.now() + m.cpu().portAccessNs;
        // The promise is counted from the end of the first read. With promiseReads = 5, the ten
        // reads end 1 to 10 access times later: the first 4 fall inside, the fifth meets the
        // limit, which no longer counts, so 6 go to the device.
        device.stableUntil = firstRead + c.promiseReads * m.cpu().portAccessNs;
        m.in(port);
        c.between(m, device);
        // Cleared after between, since that step may read the device itself: otherPort is mapped
        // to it too.
        device.reads = 0;
        const Nanoseconds before = m.now();
        for (int i = 0; i < 10; ++i) EXPECT_EQ(m.in(port), device.answer) << c.name;
        EXPECT_EQ(device.reads, c.deviceReads) << c.name;
        EXPECT_EQ(m.now() - before, 10 * m.cpu().portAccessNs) << c.name;
    }
}

// A device event falling due between two reads: the second read goes to the device.
TEST(MachineCore, ADeviceEventEndsThePromise) {
    Machine m;
    PromisingDevice device;
    m.ports().map(0x300, 0x300, &device);
    device.stableUntil = m.now() + machine::nsPerSecond;
    int slot = m.scheduler().addSlot([&](Nanoseconds) { device.answer = 0x44; });
    m.in(0x300);
    // Due 1 ns from now, the event falls within the time the next read takes, long before the
    // one-second promise ends.
    m.scheduler().schedule(slot, m.now() + 1);
    EXPECT_EQ(m.in(0x300), 0x44);
    EXPECT_EQ(device.reads, 2);
}

}  // namespace
