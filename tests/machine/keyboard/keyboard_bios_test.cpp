// SPDX-License-Identifier: MIT
// The keyboard BIOS on the machine: what INT 9 queues and keeps in the BIOS
// data area, the special keys, and INT 16h.
#include <gtest/gtest.h>

#include <vector>

#include "machine/bios_data_area.h"
#include "machine/errors.h"
#include "machine/keyboard/keyboard.h"
#include "machine/machine.h"
#include "tests/machine/keyboard/key_steps.h"

namespace {

using namespace machine;
using keytest::down;
using keytest::queued;
using keytest::type;
using keytest::up;
using Words = std::vector<uint16_t>;

// Types on the scripted keyboard and checks what the BIOS leaves behind: words in the key ring,
// flag bytes in the BIOS data area, and the registers INT 16h returns. Input goes in through
// type() or a KeyAction schedule with absolute times, and takes effect only as virtual time
// passes. Results are read with queued(), which looks without removing, with int16(), whose AH =
// 00h and 10h calls do remove, or straight from memory. Tests start from a new Machine, since lock
// states and ring contents carry over between steps.
platform::Registers int16(Machine& m, uint16_t ax) {
    platform::Registers regs;
    regs.ax = ax;
    m.softwareInterrupt(0x16, regs);
    return regs;
}

TEST(KeyboardBios, PowerOnFields) {
    Machine m;
    EXPECT_EQ(m.memory().read16(bda::keyboardBufferStart), 0x1E);
    EXPECT_EQ(m.memory().read16(bda::keyboardBufferEnd), 0x3E);
    EXPECT_EQ(m.memory().read16(bda::keyboardHead), 0x1E);
    // Head equal to tail means an empty ring.
    EXPECT_EQ(m.memory().read16(bda::keyboardTail), 0x1E);
    EXPECT_EQ(m.memory().read8(bda::shiftFlags1), 0);
    EXPECT_EQ(m.memory().read8(bda::keyboardFlags3), 0x10) << "101-key keyboard";
}

struct TypingCase {
    const char* name;
    // An initializer_list does not own its elements. They live as long as the cases array because
    // it is brace-initialised in place; a copied TypingCase would still point at them.
    std::initializer_list<keytest::KeyStep> steps;
    // For a plain key the scan code is in the high byte and the character in the low one: 0x1E61
    // is scan code 1Eh with 'a'. A code typed with Alt has scan code 0: keypad 6 and 5 give 65, or
    // 0x0041.
    Words words;
};

TEST(KeyboardBios, TranslatesKeysWithTheShiftState) {
    const TypingCase cases[] = {
        {"letters and digits", {{keyA}, {keyZ}, {key1}, {key0}}, {0x1E61, 0x2C7A, 0x0231, 0x0B30}},
        {"shift", {down(keyLeftShift), {keyA}, {key1}, up(keyLeftShift), {keyA}}, {0x1E41, 0x0221, 0x1E61}},
        {"right shift", {down(keyRightShift), {keySlash}, up(keyRightShift)}, {0x353F}},
        {"ctrl and alt",
         {down(keyLeftCtrl), {keyC}, up(keyLeftCtrl), down(keyRightAlt), {keyX}, up(keyRightAlt)},
         {0x2E03, 0x2D00}},
        {"caps lock: letters only, shift inverts",
         {{keyCapsLock}, {keyA}, {key1}, down(keyLeftShift), {keyA}, up(keyLeftShift)},
         {0x1E41, 0x0231, 0x1E61}},
        {"enter, space, escape, backspace, tab",
         {{keyEnter}, {keySpace}, {keyEscape}, {keyBackspace}, {keyTab}},
         {0x1C0D, 0x3920, 0x011B, 0x0E08, 0x0F09}},
        {"function keys",
         {{keyF1}, {keyF10}, {keyF12}, down(keyLeftShift), {keyF1}, up(keyLeftShift)},
         {0x3B00, 0x4400, 0x8600, 0x5400}},
        {"grey keys carry E0",
         {{keyUp}, {keyDelete}, {keyKeypadEnter}, {keyKeypadDivide}},
         {0x48E0, 0x53E0, 0xE00D, 0xE02F}},
        {"keypad follows num lock",
         {{keyKeypad8}, {keyNumLock}, {keyKeypad8}, {keyKeypadPeriod}},
         {0x4800, 0x4838, 0x532E}},
        {"alt + keypad digits type a code", {down(keyLeftAlt), {keyKeypad6}, {keyKeypad5}, up(keyLeftAlt)}, {0x0041}},
    };
    for (const TypingCase& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        type(m, c.steps);
        EXPECT_EQ(queued(m), c.words);
    }
}

TEST(KeyboardBios, ShiftFlagsFollowTheModifiers) {
    Machine m;
    // The mask keeps the right Ctrl (04h) and right Alt (08h) bits and drops the 10h that marks a
    // 101-key keyboard.
    auto flags = [&] {
        return std::vector<int>{m.memory().read8(bda::shiftFlags1), m.memory().read8(bda::shiftFlags2),
                                m.memory().read8(bda::keyboardFlags3) & 0x0C};
    };
    type(m, {down(keyLeftShift), down(keyRightCtrl), down(keyLeftAlt)});
    // 0E is left Shift 02 + Ctrl 04 + Alt 08. The second byte shows the left Alt only, as the Ctrl
    // held is the right one, which appears as 04 in the third.
    EXPECT_EQ(flags(), (std::vector<int>{0x0E, 0x02, 0x04}));
    type(m, {down(keyLeftCtrl), up(keyRightCtrl)});
    EXPECT_EQ(flags(), (std::vector<int>{0x0E, 0x03, 0x00})) << "Ctrl stays down while the left one is held";
    type(m, {up(keyLeftCtrl), up(keyLeftAlt), down(keyRightAlt), down(keyRightShift), up(keyLeftShift)});
    EXPECT_EQ(flags(), (std::vector<int>{0x09, 0x00, 0x08}));
    type(m, {up(keyRightAlt), up(keyRightShift), {keyScrollLock}, {keyNumLock}, {keyInsert}});
    // Insert 80h + Num Lock 20h + Scroll Lock 10h. These toggles outlast their keys, unlike the
    // modifier bits.
    EXPECT_EQ(flags(), (std::vector<int>{0xB0, 0x00, 0x00}));
    EXPECT_EQ(int16(m, 0x0200).ax & 0xFF, 0xB0);
    // A lock key held down toggles once, however long it repeats.
    m.keyboard().schedule({{m.now(), keyCapsLock, true}, {m.now() + 2 * nsPerSecond, keyCapsLock, false}});
    m.idleUntil(m.now() + nsPerSecond);
    EXPECT_EQ(int16(m, 0x1200).ax, 0x40F0) << "Caps down (AH bit 6), Caps Lock on";
    m.idleUntil(m.now() + 2 * nsPerSecond);
    EXPECT_EQ(m.memory().read8(bda::shiftFlags1), 0xF0);
}

TEST(KeyboardBios, RingHoldsFifteenKeys) {
    Machine m;
    const KeyCode letters[] = {keyQ, keyW, keyE, keyR, keyT, keyY, keyU, keyI, keyO,
                               keyP, keyA, keyS, keyD, keyF, keyG, keyH, keyJ, keyK};
    std::vector<KeyAction> script;
    Nanoseconds t = m.now();
    for (KeyCode k : letters) {
        // The press moves t on by 50 ms and the release uses the new t, so the order of these two
        // lines matters; 20 ms of holding is too short for a repeat.
        script.push_back({t += 50 * nsPerMillisecond, k, true});
        script.push_back({t + 20 * nsPerMillisecond, k, false});
    }
    m.keyboard().schedule(script);
    m.idleUntil(t + nsPerSecond);
    Words words = queued(m);
    // Of the 16 words between 1Eh and 3Eh one stays free, as a full ring would otherwise have head
    // equal to tail and look empty.
    ASSERT_EQ(words.size(), 15u);
    EXPECT_EQ(words.front(), 0x1071);  // q
    EXPECT_EQ(words.back(), 0x2267);   // g, the fifteenth; h, j, k are lost

    // Taking keys out makes room, and the ring wraps.
    for (int i = 0; i < 5; ++i) int16(m, 0x0000);
    // 15 - 5 + 2 = 12. The z takes the last slot, at 3Ch, and the x lands back at 1Eh.
    type(m, {{keyZ}, {keyX}});
    words = queued(m);
    ASSERT_EQ(words.size(), 12u);
    EXPECT_EQ(words.back(), 0x2D78);
}

TEST(KeyboardBios, PeekLeavesTheKeyAndReadRemovesIt) {
    Machine m;
    platform::Registers empty = int16(m, 0x0100);
    EXPECT_TRUE(empty.flags & platform::flagZero);
    type(m, {{keyA}, {keyB}});
    for (int i = 0; i < 2; ++i) {
        platform::Registers peek = int16(m, 0x0100);
        EXPECT_FALSE(peek.flags & platform::flagZero);
        EXPECT_EQ(peek.ax, 0x1E61);
    }
    EXPECT_EQ(m.keyboard().biosBuffer().count(), 2);
    EXPECT_EQ(int16(m, 0x0000).ax, 0x1E61);
    EXPECT_EQ(int16(m, 0x0000).ax, 0x3062);
    EXPECT_TRUE(int16(m, 0x0100).flags & platform::flagZero);
}

TEST(KeyboardBios, OldCallsHideTheEnhancedKeys) {
    Machine m;
    type(m, {{keyF11}, {keyUp}, {keyKeypadEnter}, {keyA}});
    EXPECT_EQ(int16(m, 0x1100).ax, 0x8500) << "AH=11h sees F11";
    EXPECT_EQ(int16(m, 0x0100).ax, 0x4800) << "AH=01h skips F11 and shows grey Up as Up";
    EXPECT_EQ(int16(m, 0x0000).ax, 0x4800);
    EXPECT_EQ(int16(m, 0x0000).ax, 0x1C0D) << "keypad Enter reads as Enter";
    // This call can return F11, so getting A shows that the older calls took F11 out of the ring
    // and did not just pass over it.
    EXPECT_EQ(int16(m, 0x1000).ax, 0x1E61);
}

TEST(KeyboardBios, ReadWaitsForAKeyWithTimePassing) {
    Machine m;
    m.keyboard().schedule({{nsPerSecond, keyEnter, true}, {nsPerSecond + 50 * nsPerMillisecond, keyEnter, false}});
    // With interrupts off on entry, the key can arrive only if the waiting call turns them on
    // itself.
    m.setInterruptFlag(false);
    EXPECT_EQ(int16(m, 0x0000).ax, 0x1C0D);
    EXPECT_GE(m.now(), nsPerSecond);
    EXPECT_LT(m.now(), nsPerSecond + 5 * nsPerMillisecond);
    EXPECT_FALSE(m.interruptFlag()) << "the caller's interrupt flag comes back";
}

TEST(KeyboardBios, CtrlAltDelResetsWithTheWarmBootFlag) {
    Machine m;
    // The reset passes through type() as an exception, so the flag has to be in memory before the
    // throw.
    EXPECT_THROW(type(m, {down(keyLeftCtrl), down(keyLeftAlt), {keyDelete}}), MachineReset);
    EXPECT_EQ(m.memory().read16(bda::resetFlag), 0x1234);
}

TEST(KeyboardBios, CtrlBreakEmptiesTheRingAndCallsInt1B) {
    Machine m;
    int breaks = 0;
    uint16_t id = m.addCallback([&](platform::Registers&) { ++breaks; });
    m.writeStub(0x7000, id, true);
    m.setVector(0x1B, platform::FarPtr{0x0000, 0x0700});
    type(m, {{keyA}, {keyB}, down(keyLeftCtrl), {keyPause}, up(keyLeftCtrl)});
    EXPECT_EQ(breaks, 1);
    // The two letters are gone, and a single zero word stands for the break.
    EXPECT_EQ(queued(m), Words{0x0000});
    EXPECT_EQ(m.memory().read8(bda::breakFlag) & 0x80, 0x80);
}

TEST(KeyboardBios, PauseHoldsTheMachineUntilTheNextKey) {
    Machine m;
    m.keyboard().schedule({{100 * nsPerMillisecond, keyPause, true},
                           {150 * nsPerMillisecond, keyPause, false},
                           {300 * nsPerMillisecond, keyLeftShift, true},  // modifiers do not end the pause
                           {350 * nsPerMillisecond, keyLeftShift, false},
                           {nsPerSecond, keyA, true},  // ends the pause and is consumed
                           {nsPerSecond + 50 * nsPerMillisecond, keyA, false},
                           {2 * nsPerSecond, keyB, true},
                           {2 * nsPerSecond + 50 * nsPerMillisecond, keyB, false}});
    // The interrupt taken at 0.1 s returns only when the pause ends.
    m.idleUntil(200 * nsPerMillisecond);
    EXPECT_GE(m.now(), nsPerSecond);
    // Bit 3 is the pause state, clear again once a key has ended the pause.
    EXPECT_EQ(m.memory().read8(bda::shiftFlags2) & 0x08, 0);
    EXPECT_GE(m.memory().read16(bda::timerTicks), 18) << "the timer kept ticking";
    EXPECT_TRUE(queued(m).empty());
    m.idleUntil(3 * nsPerSecond);
    EXPECT_EQ(queued(m), Words{0x3062});
}

}  // namespace
