// SPDX-License-Identifier: MIT
// The loader's keyboard guard on the machine: only the Escape press reaches
// the keyboard BIOS while it is in, and vector 9 is as before once it is out.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "program/loader/keyboard_guard.h"
#include "program/loader/loader_state.h"
#include "machine/bios_data_area.h"
#include "machine/keyboard/keyboard.h"
#include "machine/machine.h"
#include "machine/binding/machine_binding.h"
#include "tests/machine/keyboard/key_steps.h"

namespace {

using namespace machine;
using keytest::down;
using keytest::queued;
using keytest::type;
using keytest::up;
using Words = std::vector<uint16_t>;

// A BIOS key word: scan code 0x01 in the high byte, ASCII 0x1B in the low one.
constexpr uint16_t escapeWord = 0x011B;

// A fresh machine with the platform bound to it and the loader's record in
// its program-start state.
struct GuardedMachine {
    // The loader's record is global and outlives a test, so it is reset here. The members are
    // built by then, with the binding in place.
    GuardedMachine() { loader::resetLoaderState(); }
    struct ShiftState {
        uint8_t flags1, flags2, flags3;
        bool operator==(const ShiftState&) const = default;
    };
    ShiftState shiftState() {
        return {m.memory().read8(bda::shiftFlags1), m.memory().read8(bda::shiftFlags2),
                m.memory().read8(bda::keyboardFlags3)};
    }
    // The order matters: the backend takes the machine and the binding takes the backend, and they
    // are torn down in reverse.
    Machine m;
    platform::MachineBackend backend{m};
    platform::ScopedBinding binding{backend};
};

class KeyboardGuard : public ::testing::Test, protected GuardedMachine {};

TEST_F(KeyboardGuard, EscapeGoesThroughAndIsSeenByThePeek) {
    loader::hookKeyboard();
    EXPECT_EQ(platform::keyboardPeek(), 0);
    type(m, {{keyEscape}});
    EXPECT_NE(platform::keyboardPeek(), 0);
    EXPECT_EQ(queued(m), Words{escapeWord}) << "one Escape, its release dropped";
}

TEST_F(KeyboardGuard, OtherKeysAreNeverQueuedAndNeverTurnUpLater) {
    loader::hookKeyboard();
    // Many of these keys, such as the arrows and Home, send a 0xE0 prefix before their code. If
    // the prefix alone reached the BIOS, it would misread the key after it.
    type(m, {{keyA},     {keyZ},           {key1},        {key0},      {keyF1},        {keyF10},
             {keyF12},   {keyUp},          {keyDown},     {keyLeft},   {keyRight},     {keyHome},
             {keyEnd},   {keyPageUp},      {keyPageDown}, {keyInsert}, {keyDelete},    {keyEnter},
             {keySpace}, {keyKeypadEnter}, {keyKeypad5},  {keyTab},    {keyBackspace}, {keyPrintScreen}});
    EXPECT_EQ(platform::keyboardPeek(), 0);
    loader::unhookKeyboard();
    // Leaves a second for anything late to reach the BIOS now that the guard is out. The Q then
    // gives scan code 0x10 and a small q, 0x71, so no Shift is stuck either.
    m.idleUntil(m.now() + nsPerSecond);
    EXPECT_TRUE(queued(m).empty());
    type(m, {{keyQ}});
    EXPECT_EQ(queued(m), Words{0x1071}) << "the BIOS has no half-read prefix or stale key left";
}

TEST_F(KeyboardGuard, ModifiersLocksAndSpecialKeysHaveNoEffect) {
    type(m, {{keyX}});  // type-ahead before the guard
    ShiftState before = shiftState();
    loader::hookKeyboard();
    // With all these modifiers down, the Delete below would be Ctrl+Alt+Del and the Pause
    // Ctrl+Break if the BIOS saw them.
    type(m, {down(keyLeftShift), down(keyRightShift), down(keyLeftCtrl), down(keyRightCtrl), down(keyLeftAlt),
             down(keyRightAlt)});
    EXPECT_EQ(shiftState(), before);
    type(m, {{keyDelete},
             {keyPause},
             {keyScrollLock},
             up(keyLeftShift),
             up(keyRightShift),
             up(keyLeftCtrl),
             up(keyRightCtrl),
             up(keyLeftAlt),
             up(keyRightAlt)});
    // With Ctrl up, Pause would put the BIOS in its wait loop, and the lock keys and Insert would
    // toggle bits in the flags compared below.
    type(m, {{keyPause}, {keyCapsLock}, {keyNumLock}, {keyScrollLock}, {keyInsert}});
    Nanoseconds t = m.now();
    m.idleUntil(t + nsPerSecond);
    EXPECT_EQ(m.now(), t + nsPerSecond) << "no Pause holds the machine";
    EXPECT_EQ(shiftState(), before);
    EXPECT_EQ(m.memory().read16(bda::resetFlag), 0) << "no Ctrl+Alt+Del";
    EXPECT_EQ(m.memory().read8(bda::breakFlag), 0) << "no Ctrl+Break";
    EXPECT_EQ(queued(m), Words{0x2D78}) << "the type-ahead key stays";
    loader::unhookKeyboard();
    EXPECT_EQ(shiftState(), before);
}

TEST(KeyboardGuardModifiers, HeldWhenTheGuardWentInStaysHeldUntilPressedAgain) {
    struct Case {
        KeyCode key;
        uint8_t flag;
    };
    // Bits of the first shift flag byte: the two Ctrl keys share 0x04 and the two Alt keys 0x08,
    // while each Shift has its own.
    const Case cases[] = {{keyLeftShift, 0x02}, {keyRightShift, 0x01}, {keyLeftCtrl, 0x04},
                          {keyRightCtrl, 0x04}, {keyLeftAlt, 0x08},    {keyRightAlt, 0x08}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        GuardedMachine g;
        Machine& m = g.m;
        type(m, {down(c.key)});
        ASSERT_EQ(m.memory().read8(bda::shiftFlags1) & c.flag, c.flag);
        loader::hookKeyboard();
        // The guard swallows this release, so the BIOS still has the key as held. The later press
        // and release do reach the BIOS, and that release clears the flag.
        type(m, {up(c.key)});
        loader::unhookKeyboard();
        EXPECT_EQ(m.memory().read8(bda::shiftFlags1) & c.flag, c.flag) << "still held after the show";
        type(m, {{c.key}});
        EXPECT_EQ(m.memory().read8(bda::shiftFlags1) & c.flag, 0);
    }
}

TEST_F(KeyboardGuard, HeldEscapeQueuesOneEscapePerRepeat) {
    loader::hookKeyboard();
    // Held 1.5 s: the press and 11 repeats (after 500 ms, 10.9 a second).
    m.keyboard().schedule({{m.now(), keyEscape, true}, {m.now() + 1500 * nsPerMillisecond, keyEscape, false}});
    m.idleUntil(m.now() + 2 * nsPerSecond);
    EXPECT_EQ(queued(m), Words(12, escapeWord));
}

TEST_F(KeyboardGuard, VectorNineIsAsBeforeAfterUnhook) {
    platform::FarPtr before = m.vector(9);
    loader::hookKeyboard();
    platform::FarPtr during = m.vector(9);
    // Without this, the checks after unhooking would also pass if the vector had never changed.
    EXPECT_FALSE(during.offset == before.offset && during.segment == before.segment);
    EXPECT_EQ(loader::loaderState.savedKeyboardVector.offset, before.offset);
    EXPECT_EQ(loader::loaderState.savedKeyboardVector.segment, before.segment);
    loader::unhookKeyboard();
    platform::FarPtr after = m.vector(9);
    EXPECT_EQ(after.offset, before.offset);
    EXPECT_EQ(after.segment, before.segment);
    EXPECT_TRUE(m.interruptFlag());
    type(m, {down(keyLeftShift), {keyA}, up(keyLeftShift)});
    EXPECT_EQ(queued(m), Words{0x1E41}) << "the BIOS handles every key again";
}

TEST_F(KeyboardGuard, KeyStormQueuesNothingButEscapes) {
    // Shift held and Caps Lock on set flags that a stray code in the storm, such as a Shift
    // release, would change if the BIOS saw it.
    type(m, {{keyX}, down(keyLeftShift), {keyCapsLock}});
    ShiftState before = shiftState();
    loader::hookKeyboard();
    std::mt19937 random(1234);
    std::uniform_int_distribution<int> byte(0, 255);
    constexpr int stormBytes = 100'000;
    int escapes = 0;
    // As fast as the keyboard cable carries them (about a millisecond a
    // byte, and the 8042's pause after each read), so that none overflows the
    // keyboard's own 16-byte buffer.
    uint64_t pulses = m.keyboard().systemControlPort().acknowledgePulses();
    for (int i = 0; i < stormBytes; ++i) {
        auto b = static_cast<uint8_t>(byte(random));
        // 0x01 is the press code of Escape. 100,000 bytes over 256 values give about 390 of them,
        // far more than the queue takes.
        escapes += b == 0x01;
        m.keyboard().injectByte(b);
        m.idleUntil(m.now() + 1400 * nsPerMicrosecond);
    }
    m.idleUntil(m.now() + nsPerSecond);
    EXPECT_EQ(m.keyboard().device().bytesWaiting(), 0u);
    EXPECT_EQ(m.keyboard().systemControlPort().acknowledgePulses() - pulses, uint64_t{stormBytes})
        << "every byte taken and acknowledged, by the guard or the BIOS";
    // Bit 1 is IRQ 1, the keyboard. Left set, it would mean an interrupt that was never ended, and
    // it would block further keys.
    EXPECT_EQ(m.pic().inService() & 0x02, 0);
    EXPECT_EQ(shiftState(), before);
    // The BIOS queue is a ring of 16 words that holds 15, one slot staying empty to tell full from
    // empty. The X has one place, so at least 14 Escapes are needed to fill the rest.
    ASSERT_GT(escapes, 14);
    Words words = queued(m);
    ASSERT_EQ(words.size(), 15u);
    EXPECT_EQ(words.front(), 0x2D78) << "the type-ahead X (Shift held, Caps Lock on)";
    EXPECT_EQ(Words(words.begin() + 1, words.end()), Words(14, escapeWord));
    loader::unhookKeyboard();
    EXPECT_EQ(shiftState(), before);
}

}  // namespace
