// SPDX-License-Identifier: MIT
// The keyboard and its controller as software sees them at ports 0x60, 0x64
// and 0x61: the bytes of each key, typematic repeat, byte timing and IRQ1.
#include <gtest/gtest.h>

#include <vector>

#include "machine/keyboard/keyboard.h"
#include "machine/machine.h"
#include "tests/machine/keyboard/key_steps.h"

namespace {

using machine::Machine;
using machine::Nanoseconds;
using machine::nsPerMicrosecond;
using machine::nsPerMillisecond;
using Bytes = std::vector<uint8_t>;

// A handler on vector 9 that only reads port 0x60 and ends the interrupt:
// what the keyboard sends, byte by byte.
class ByteRecorder : public ::testing::Test {
protected:
    ByteRecorder() {
        uint16_t id = m.addCallback([this](platform::Registers&) {
            bytes.push_back(m.in(0x60));
            m.out(0x20, 0x20);
        });
        m.writeStub(0x7000, id, true);
        m.setVector(9, platform::FarPtr{0x0000, 0x0700});
    }
    Bytes take(Nanoseconds idle = 20 * nsPerMillisecond) {
        m.idleUntil(m.now() + idle);
        Bytes out;
        out.swap(bytes);
        return out;
    }
    Machine m;
    Bytes bytes;
};

struct KeyBytesCase {
    const char* name;
    machine::KeyCode held;  // pressed first (0: none)
    machine::KeyCode key;
    Bytes press;
    Bytes release;
};

const KeyBytesCase keyBytesCases[] = {
    {"letter", 0, machine::keyA, {0x1E}, {0x9E}},
    {"escape", 0, machine::keyEscape, {0x01}, {0x81}},
    {"grey up", 0, machine::keyUp, {0xE0, 0x48}, {0xE0, 0xC8}},
    {"right ctrl", 0, machine::keyRightCtrl, {0xE0, 0x1D}, {0xE0, 0x9D}},
    {"keypad enter", 0, machine::keyKeypadEnter, {0xE0, 0x1C}, {0xE0, 0x9C}},
    {"pause", 0, machine::keyPause, {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}, {}},
    {"ctrl+pause is break", machine::keyLeftCtrl, machine::keyPause, {0xE0, 0x46, 0xE0, 0xC6}, {}},
    {"print screen", 0, machine::keyPrintScreen, {0xE0, 0x2A, 0xE0, 0x37}, {0xE0, 0xB7, 0xE0, 0xAA}},
    {"shift+print screen", machine::keyLeftShift, machine::keyPrintScreen, {0xE0, 0x37}, {0xE0, 0xB7}},
    {"alt+print screen is sysrq", machine::keyLeftAlt, machine::keyPrintScreen, {0x54}, {0xD4}},
};

TEST_F(ByteRecorder, EachKeySendsItsSetOneBytes) {
    for (const KeyBytesCase& c : keyBytesCases) {
        SCOPED_TRACE(c.name);
        if (c.held) m.keyboard().press(c.held);
        take();
        m.keyboard().press(c.key);
        EXPECT_EQ(take(), c.press);
        m.keyboard().release(c.key);
        EXPECT_EQ(take(), c.release);
        if (c.held) m.keyboard().release(c.held);
        take();
    }
}

TEST_F(ByteRecorder, HeldKeyRepeatsItsMakeCodeAtTheDefaultRate) {
    // 500 ms, then 10.9 a second: repeats at 0.5 s + k x 91.7 ms, k = 0..10,
    // before the release at 1.5 s; one break code, at the end.
    m.keyboard().schedule({{m.now(), machine::keyA, true}, {m.now() + 1500 * nsPerMillisecond, machine::keyA, false}});
    Bytes expected(12, 0x1E);
    expected.push_back(0x9E);
    EXPECT_EQ(take(2000 * nsPerMillisecond), expected);

    m.keyboard().schedule({{m.now(), machine::keyUp, true}, {m.now() + 600 * nsPerMillisecond, machine::keyUp, false}});
    EXPECT_EQ(take(1000 * nsPerMillisecond), (Bytes{0xE0, 0x48, 0xE0, 0x48, 0xE0, 0x48, 0xE0, 0xC8}));
}

TEST_F(ByteRecorder, PauseNeverRepeatsAndStopsTheRepeatOfTheKeyBefore) {
    m.keyboard().press(machine::keyB);
    m.keyboard().press(machine::keyPause);
    Bytes got = take(3000 * nsPerMillisecond);
    EXPECT_EQ(got, (Bytes{0x30, 0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}));
}

TEST_F(ByteRecorder, TypematicRateCommandChangesTheRepeat) {
    // F3h with 00h: 250 ms delay, 30 a second (33.4 ms). Each byte is ACKed.
    m.out(0x60, 0xF3);
    m.out(0x60, 0x00);
    EXPECT_EQ(take(), (Bytes{0xFA, 0xFA}));
    m.keyboard().schedule({{m.now(), machine::keyA, true}, {m.now() + 400 * nsPerMillisecond, machine::keyA, false}});
    // Press, then repeats at 250 + k x 33.4 ms for k = 0..4 (383 ms), then the break.
    EXPECT_EQ(take(600 * nsPerMillisecond), (Bytes{0x1E, 0x1E, 0x1E, 0x1E, 0x1E, 0x1E, 0x9E}));
}

TEST(KeyboardController, OutputBufferTimingAndStatus) {
    Machine m;
    m.setInterruptFlag(false);
    m.keyboard().injectByte(0x1E);
    m.keyboard().injectByte(0x9E);
    EXPECT_EQ(m.in(0x64) & 0x01, 0) << "the first byte is still on the cable";
    m.spend(2 * nsPerMillisecond);
    EXPECT_EQ(m.in(0x64) & 0x01, 1);
    EXPECT_TRUE(m.pic().requested() & 0x02) << "loading a byte requests IRQ1";

    EXPECT_EQ(m.in(0x60), 0x1E);
    EXPECT_EQ(m.in(0x64) & 0x01, 0);
    EXPECT_FALSE(m.pic().requested() & 0x02) << "the read took the byte before the CPU took the interrupt";
    EXPECT_EQ(m.in(0x60), 0x1E) << "the byte stays readable";
    m.spend(250 * nsPerMicrosecond);
    EXPECT_EQ(m.in(0x64) & 0x01, 0) << "the controller waits 0.3 ms after a read";
    m.spend(100 * nsPerMicrosecond);
    EXPECT_EQ(m.in(0x64) & 0x01, 1);
    EXPECT_EQ(m.in(0x60), 0x9E);

    // Disabled with ADh, the keyboard's bytes wait; AEh lets them through.
    m.out(0x64, 0xAD);
    m.keyboard().injectByte(0x01);
    m.spend(5 * nsPerMillisecond);
    EXPECT_EQ(m.in(0x64) & 0x01, 0);
    m.out(0x64, 0xAE);
    m.spend(1 * nsPerMillisecond);
    EXPECT_EQ(m.in(0x64) & 0x01, 1);
    EXPECT_EQ(m.in(0x60), 0x01);

    m.out(0x64, 0x20);
    EXPECT_EQ(m.in(0x60), 0x65) << "command byte: IRQ1, system flag, translation";
    m.out(0x64, 0xAA);
    EXPECT_EQ(m.in(0x60), 0x55) << "controller self test";
}

TEST(SystemControlPort, RefreshBitTogglesAndWrittenBitsStay) {
    Machine m;
    uint8_t first = m.in(0x61);
    uint8_t second = m.in(0x61);
    EXPECT_EQ((first ^ second) & 0x10, 0x10);
    m.out(0x61, 0x03);
    EXPECT_EQ(m.in(0x61) & 0x03, 0x03);
    uint64_t pulses = m.keyboard().systemControlPort().acknowledgePulses();
    m.out(0x61, 0x83);
    m.out(0x61, 0x03);
    EXPECT_EQ(m.keyboard().systemControlPort().acknowledgePulses(), pulses + 1);
}

}  // namespace
