// SPDX-License-Identifier: MIT
// The keyboard's 16-byte buffer: keys typed faster than the cable carries
// them overflow it with the overrun code, and a key typed after the flood
// arrives at once instead of waiting behind it.
#include <gtest/gtest.h>

#include <vector>

#include "machine/keyboard/keyboard.h"
#include "machine/keyboard/keyboard_device.h"
#include "machine/machine.h"
#include "tests/machine/keyboard/key_steps.h"

namespace {

using namespace machine;
using keytest::queued;

constexpr uint16_t escapeWord = 0x011B;

TEST(KeyboardBuffer, TwelveThousandTapsAMillisecondApartDoNotHoldBackTheEscapeAfterThem) {
    Machine m;
    m.idleUntil(nsPerSecond);
    std::vector<KeyAction> script;
    const Nanoseconds start = m.now() + nsPerMillisecond;
    constexpr int taps = 12'000;
    for (int i = 0; i < taps; ++i) {
        Nanoseconds at = start + static_cast<Nanoseconds>(i) * nsPerMillisecond;
        script.push_back({at, keyA, true});
        script.push_back({at + nsPerMillisecond / 2, keyA, false});
    }
    const Nanoseconds escapeAt = start + taps * nsPerMillisecond + 10 * nsPerMillisecond;
    script.push_back({escapeAt, keyEscape, true});
    script.push_back({escapeAt + 30 * nsPerMillisecond, keyEscape, false});
    m.keyboard().schedule(std::move(script));
    // Nobody reads the BIOS queue: it fills with As and then drops keys (the
    // BIOS beeps); make room for the Escape just before it comes.
    m.idleUntil(escapeAt - nsPerMillisecond);
    EXPECT_LE(m.keyboard().device().bytesWaiting(), KeyboardDevice::bufferBytes + 1);
    EXPECT_GT(m.keyboard().device().bytesDropped(), 10'000u);
    m.keyboard().biosBuffer().clear();
    Nanoseconds seen = 0;
    while (m.now() < escapeAt + 20 * nsPerSecond) {
        m.idleUntil(m.now() + nsPerMillisecond);
        std::vector<uint16_t> words = queued(m);
        bool escape = false;
        for (uint16_t w : words) escape = escape || w == escapeWord;
        if (escape) {
            seen = m.now();
            break;
        }
    }
    ASSERT_NE(seen, 0u) << "the Escape never arrived";
    // Behind at most a full buffer: 17 bytes at a millisecond each.
    EXPECT_LT(seen - escapeAt, 25 * nsPerMillisecond) << nsToSeconds(seen - escapeAt) << " s late";
}

TEST(KeyboardBuffer, AFullBufferEndsInOneOverrunCodeAndTakesBytesAgainOnceItDrains) {
    Machine m;
    m.idleUntil(nsPerSecond);
    // Keyboard interrupts off: the controller keeps its one byte and takes no more.
    m.out(0x64, 0xAD);
    for (int i = 0; i < 40; ++i) m.keyboard().injectByte(static_cast<uint8_t>(0x10 + i));
    EXPECT_EQ(m.keyboard().device().bytesWaiting(), KeyboardDevice::bufferBytes + 1);
    EXPECT_EQ(m.keyboard().device().bytesDropped(), 40u - KeyboardDevice::bufferBytes);
    // The answer to a command is never dropped: Echo answers EEh behind them.
    m.out(0x60, 0xEE);
    EXPECT_EQ(m.keyboard().device().bytesWaiting(), KeyboardDevice::bufferBytes + 2);
    std::vector<uint8_t> seen;
    m.out(0x21, 0x02);  // IRQ1 masked: the test reads port 0x60 itself
    m.out(0x64, 0xAE);
    for (int i = 0; i < 18; ++i) {
        m.idleUntil(m.now() + 2 * nsPerMillisecond);
        seen.push_back(m.in(0x60));
    }
    std::vector<uint8_t> expected;
    for (int i = 0; i < 16; ++i) expected.push_back(static_cast<uint8_t>(0x10 + i));
    expected.push_back(KeyboardDevice::overrunCode);
    expected.push_back(0xEE);
    EXPECT_EQ(seen, expected);
    m.keyboard().injectByte(0x1E);
    m.idleUntil(m.now() + 2 * nsPerMillisecond);
    EXPECT_EQ(m.in(0x60), 0x1E) << "room again: a new byte goes through";
}

}  // namespace
