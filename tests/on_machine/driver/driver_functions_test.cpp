// SPDX-License-Identifier: MIT
// The FM music driver's call interface on the machine: image, function
// numbers, answers, hooks and the system timer.
#include <gtest/gtest.h>

#include <cstring>

#include "program/assets/assets.h"
#include "program/driver/default_bank.h"
#include "program/driver/driver_image.h"
#include "machine/bios_data_area.h"
#include "machine/native_code.h"
#include "machine/pit.h"
#include "tests/on_machine/driver/driver_rig.h"

namespace {

using driver_test::DriverRig;
using driver_test::statusByteAddress;
using machine::nsPerSecond;

machine::MachineConfig withoutOpl() {
    machine::MachineConfig c;
    c.sound.opl = false;
    return c;
}

bool same(platform::FarPtr a, platform::FarPtr b) { return a.offset == b.offset && a.segment == b.segment; }

TEST(DriverImage, MatchesTheLayoutItIsBuiltFrom) {
    ASSERT_EQ(assets::fmDriverImageBytes, driver::imageSize);
    EXPECT_EQ(0, std::memcmp(assets::fmDriverImage + 3, "FMDRV", 5));
    EXPECT_EQ(assets::fmDriverImage[0x0B] | (assets::fmDriverImage[0x0C] << 8), 0x0100);
    // The jump lands on the entry stub; the stubs carry the fixed numbers.
    ASSERT_EQ(assets::fmDriverImage[0], machine::opcodeNearJump);
    EXPECT_EQ(3 + (assets::fmDriverImage[1] | (assets::fmDriverImage[2] << 8)), driver::entryStubOffset);
    struct Stub {
        uint16_t at, callback;
        uint8_t ret;
    };
    for (Stub s : {Stub{driver::entryStubOffset, 0x0100, machine::opcodeRetf},
                   Stub{driver::timerStubOffset, 0x0101, machine::opcodeIret},
                   Stub{driver::keyboardStubOffset, 0x0102, machine::opcodeIret}}) {
        EXPECT_EQ(assets::fmDriverImage[s.at], machine::nativeStubOpcode);
        EXPECT_EQ(assets::fmDriverImage[s.at + 1], machine::nativeStubModrm);
        EXPECT_EQ(assets::fmDriverImage[s.at + 2] | (assets::fmDriverImage[s.at + 3] << 8), s.callback);
        EXPECT_EQ(assets::fmDriverImage[s.at + 4], s.ret);
    }
    // The committed image carries the variables and bank of these sources.
    constexpr driver::DriverState start = driver::imageState();
    EXPECT_EQ(0, std::memcmp(assets::fmDriverImage + driver::stateOffset, &start, sizeof start));
    EXPECT_EQ(0, std::memcmp(assets::fmDriverImage + driver::defaultBankOffset, driver::defaultBank,
                             sizeof driver::defaultBank));
}

TEST(DriverCalls, VersionUnknownNumbersAndPreservedRegisters) {
    DriverRig rig;
    EXPECT_EQ(rig.call(0).ax, 0x0100);
    for (int unknownNumber : {15, 16, -4, 0x7FFF, -0x8000}) {
        auto unknown = static_cast<int16_t>(unknownNumber);
        platform::Registers r = rig.callRaw(unknown, 0x1234, 0x5678, 0x9ABC, 0xDEF0);
        EXPECT_EQ(r.ax, 0xFFFF) << unknown;
        EXPECT_EQ(r.bx, static_cast<uint16_t>(unknown));
        EXPECT_EQ(r.cx, 0x9ABC);
        EXPECT_EQ(r.dx, 0x5678);
        EXPECT_EQ(r.di, 0xDEF0);
    }
}

TEST(DriverCalls, ACallWhileOneRunsAnswersBusyAndDoesNothing) {
    DriverRig rig;
    rig.m.memory().write8(statusByteAddress.segment * 16u, 0x55);
    uint32_t busy = rig.block * 16u + driver::busyOffset;
    rig.m.memory().write8(busy, 1);
    EXPECT_EQ(rig.call(1, statusByteAddress.offset, statusByteAddress.segment).ax, 0xFFF8);
    EXPECT_EQ(rig.peek(statusByteAddress), 0x55);  // not taken as the status byte
    rig.m.memory().write8(busy, 0);
    EXPECT_EQ(rig.call(1, statusByteAddress.offset, statusByteAddress.segment).ax, 0);  // old address 0000:0000
    EXPECT_EQ(rig.peek(statusByteAddress), 0);
    EXPECT_EQ(rig.m.memory().read8(busy), 0);  // a finished call leaves the flag clear
}

TEST(DriverCalls, StatusAddressAnswersThePreviousOne) {
    DriverRig rig;
    platform::FarPtr other{0x0010, 0x9000};
    rig.call(1, statusByteAddress.offset, statusByteAddress.segment);
    driver_test::Answer a = rig.call(1, other.offset, other.segment);
    EXPECT_EQ(a.ax, statusByteAddress.offset);
    EXPECT_EQ(a.dx, statusByteAddress.segment);
    a = rig.call(12);
    EXPECT_EQ(a.dx, rig.block);
    EXPECT_EQ(a.ax, driver::channelTableOffset);
    for (int c = 0; c < 16; ++c) EXPECT_EQ(rig.m.memory().read8(a.dx * 16u + a.ax + c), 1);
}

// The driver starts with no status byte (0000:0000). Handed back at shut-down,
// that address means none again: nothing is written there, not even the 0 of
// function 1, which would land in the vector of interrupt 0.
TEST(DriverCalls, NoStatusByteMeansNothingIsWritten) {
    DriverRig rig;
    ASSERT_EQ(rig.start(), 1);
    rig.m.memory().write8(machine::linearAddress(statusByteAddress.segment, statusByteAddress.offset), 0x77);
    driver_test::Answer first = rig.call(1, statusByteAddress.offset, statusByteAddress.segment);
    EXPECT_EQ(first.ax, 0);
    EXPECT_EQ(first.dx, 0);
    EXPECT_EQ(rig.peek(statusByteAddress), 0) << "0 is written at once";

    // A marker after 10 ticks, the end 10 ticks later.
    auto song =
        driver_test::makeCmf({driver_test::plainInstrument()}, {0x0A, 0xB0, 0x66, 0x05, 0x0A, 0xFF, 0x2F, 0x00});
    rig.playSong(rig.placeAtSegmentEnd(song, driver_test::songSegment));
    EXPECT_EQ(rig.peek(statusByteAddress), 0xFF);
    uint8_t vectorTable[8];
    for (uint32_t i = 0; i < 8; ++i) vectorTable[i] = rig.m.memory().read8(i);

    driver_test::Answer back = rig.call(1, first.ax, first.dx);
    EXPECT_TRUE(same(platform::FarPtr{back.ax, back.dx}, statusByteAddress));
    rig.run(nsPerSecond / 2);  // the marker and the end play with no status byte
    EXPECT_EQ(rig.peek(statusByteAddress), 0xFF) << "the old byte is no longer written";
    EXPECT_EQ(rig.call(7).ax, 0xFFFD) << "the music did end";
    for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(rig.m.memory().read8(i), vectorTable[i]) << i;
}

TEST(DriverCalls, AnswersWithoutMusic) {
    DriverRig rig;
    ASSERT_EQ(rig.start(), 1);
    EXPECT_EQ(rig.call(7).ax, 0xFFFD);
    EXPECT_EQ(rig.call(9).ax, 0xFFFD);
    EXPECT_EQ(rig.call(10).ax, 0xFFFC);
    EXPECT_EQ(rig.call(8).ax, 0);
    EXPECT_EQ(rig.call(-2).ax, 0);
}

TEST(DriverHooks, InitialiseWithoutAnFmChipAnswersZeroAndHooksNothing) {
    DriverRig rig(withoutOpl());
    platform::FarPtr v8 = rig.m.vector(8), v9 = rig.m.vector(9);
    EXPECT_EQ(rig.start(), 0);
    EXPECT_TRUE(same(rig.m.vector(8), v8));
    EXPECT_TRUE(same(rig.m.vector(9), v9));
    EXPECT_EQ(rig.call(-2).ax, 0);  // nothing to undo, vectors untouched
    EXPECT_TRUE(same(rig.m.vector(8), v8));
}

TEST(DriverHooks, InitialiseHooksBothVectorsAndUninstallPutsThemBack) {
    DriverRig rig;
    platform::FarPtr v8 = rig.m.vector(8), v9 = rig.m.vector(9);
    ASSERT_EQ(rig.start(), 1);
    EXPECT_TRUE(same(rig.m.vector(8), (platform::FarPtr{driver::timerStubOffset, rig.block})));
    EXPECT_TRUE(same(rig.m.vector(9), (platform::FarPtr{driver::keyboardStubOffset, rig.block})));
    EXPECT_EQ(rig.opl(0x01), 0x20);  // waveform select enabled
    EXPECT_EQ(rig.call(-1).ax, 1);   // a second initialise does not hook twice
    rig.call(4, 12428);
    EXPECT_EQ(rig.call(-2).ax, 0);
    EXPECT_TRUE(same(rig.m.vector(8), v8));
    EXPECT_TRUE(same(rig.m.vector(9), v9));
    EXPECT_EQ(rig.m.pit().channel0Divisor(), 65536u);
}

TEST(DriverTimer, DriverClockReprogramsThePitAndStopRestoresIt) {
    DriverRig rig;
    ASSERT_EQ(rig.start(), 1);
    rig.call(4, 12428);
    EXPECT_EQ(rig.m.pit().channel0Divisor(), 12428u);
    auto song = driver_test::makeCmf({}, {0x00, 0xB0, 0x10, 0x00, 0x7F, 0xFF, 0x2F, 0x00});
    platform::FarPtr at = rig.placeAtSegmentEnd(song, driver_test::songSegment);
    rig.call(8);
    rig.call(4, 20000);
    rig.call(6, static_cast<uint16_t>(at.offset + 0x28), at.segment);
    EXPECT_EQ(rig.m.pit().channel0Divisor(), 20000u);
    EXPECT_EQ(rig.call(6, static_cast<uint16_t>(at.offset + 0x28), at.segment).ax, 0xFFFE);
    EXPECT_EQ(rig.call(7).ax, 0);
    EXPECT_EQ(rig.m.pit().channel0Divisor(), 65536u);
}

TEST(DriverTimer, BiosClockKeepsItsRateWhileTheDriverRunsFaster) {
    DriverRig rig;
    ASSERT_EQ(rig.start(), 1);
    // A song that waits (0x7F ticks at a time) and never ends within the run.
    std::vector<uint8_t> music;
    for (int i = 0; i < 40; ++i) music.insert(music.end(), {0x7F, 0xB0, 0x10, 0x00});
    music.insert(music.end(), {0x00, 0xFF, 0x2F, 0x00});
    auto song = driver_test::makeCmf({}, music);
    rig.playSong(rig.placeAtSegmentEnd(song, driver_test::songSegment));
    ASSERT_EQ(rig.m.pit().channel0Divisor(), 12428u);
    uint32_t before = rig.m.memory().read16(machine::bda::timerTicks);
    uint64_t pitBefore = rig.m.pit().channel0Ticks();
    rig.run(10 * nsPerSecond);
    uint32_t ticks = rig.m.memory().read16(machine::bda::timerTicks) - before;
    EXPECT_NEAR(static_cast<double>(rig.m.pit().channel0Ticks() - pitBefore), 960.0, 2.0);
    EXPECT_NEAR(static_cast<double>(ticks), 182.0, 1.0);  // 960 x 12,428 / 65,536
    uint16_t position = rig.call(13).ax;
    EXPECT_GT(position, 0x10000 - music.size());  // the music has moved on
}

TEST(DriverHooks, KeyboardInterruptsGoOnToTheHandlerBeneath) {
    DriverRig rig;
    int seen = 0;
    uint16_t id = rig.m.addCallback([&](platform::Registers&) {
        ++seen;
        rig.m.pic().lower(1);
        rig.m.out(0x20, 0x20);
    });
    rig.m.writeStub(0x7800, id, true);
    rig.m.setVector(9, platform::FarPtr{0x0000, 0x0780});
    ASSERT_EQ(rig.start(), 1);
    for (int i = 0; i < 3; ++i) {
        rig.m.pic().raise(1);
        rig.run(machine::nsPerMillisecond);
    }
    EXPECT_EQ(seen, 3);
}

// A CMF header can ask for any clock up to 65,535 ticks a second. Faster than
// the driver's timer interrupt can be served on the slowest CPU, the driver
// keeps its clock and the program goes on.
TEST(DriverTimer, AClockFasterThanItsInterruptCanBeServedIsRefused) {
    machine::MachineConfig config;
    config.cpu = &machine::cpuProfile386();
    for (uint16_t ticksPerSecond : {uint16_t{20000}, uint16_t{32767}, uint16_t{1001}}) {
        SCOPED_TRACE(ticksPerSecond);
        DriverRig rig(config);
        ASSERT_EQ(rig.start(), 1);
        std::vector<uint8_t> music;
        for (int i = 0; i < 200; ++i) music.insert(music.end(), {0x01, 0x90, static_cast<uint8_t>(40 + i % 40), 0x7F});
        music.insert(music.end(), {0x00, 0xFF, 0x2F, 0x00});
        rig.call(8);
        EXPECT_NE(rig.call(4, static_cast<uint16_t>(1193180 / ticksPerSecond)).ax, 0);
        EXPECT_EQ(rig.m.pit().channel0Divisor(), 65536u);
        rig.playSong(rig.placeAtSegmentEnd(
            driver_test::makeCmf({driver_test::plainInstrument()}, music, ticksPerSecond), driver_test::songSegment));
        EXPECT_EQ(rig.m.pit().channel0Divisor(), 12428u);  // the default 96 ticks a second
        machine::Nanoseconds start = rig.m.now();
        rig.run(nsPerSecond);
        EXPECT_LT(rig.m.now() - start, nsPerSecond + 10 * machine::nsPerMillisecond);
    }
    DriverRig rig(config);
    ASSERT_EQ(rig.start(), 1);
    EXPECT_EQ(rig.call(4, 1193).ax, 0);  // 1,000 ticks a second is served
    EXPECT_EQ(rig.m.pit().channel0Divisor(), 1193u);
}

}  // namespace
