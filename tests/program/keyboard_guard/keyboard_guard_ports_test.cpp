// SPDX-License-Identifier: MIT
// The keyboard guard on a scripted platform: the exact vector, interrupt-flag
// and port sequences of hooking, unhooking and each keyboard byte.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "program/loader/keyboard_guard.h"
#include "program/loader/loader_state.h"
#include "platform/backend.h"
#include "tests/support/scripted_platform.h"

namespace {

using testing_support::Access;
using testing_support::ScriptedPlatform;
using Texts = std::vector<std::string>;

constexpr platform::FarPtr biosHandler{0xE987, 0xF000};

class GuardPorts : public ::testing::Test {
protected:
    GuardPorts() : bind(p) {
        loader::resetLoaderState();
        p.vectors[9] = biosHandler;
    }
    Texts everything() const {
        Texts out;
        for (const Access& a : p.log) out.push_back(a.text());
        return out;
    }
    // The handler as the keyboard interrupt enters it: with interrupts off,
    // port 0x60 holding `code` and port 0x61 reading `control`.
    Texts interrupt(uint8_t code, uint8_t control) {
        p.onIn = [=](uint16_t port) -> uint8_t {
            if (port == 0x60) return code;
            if (port == 0x61) return control;
            return 0xFF;
        };
        p.clear();
        loader::keyboardGuardIsr();
        return everything();
    }

    ScriptedPlatform p;
    platform::ScopedBinding bind;
};

TEST_F(GuardPorts, HookSavesVectorNineAndInstallsTheGuardWithInterruptsOff) {
    p.interruptsEnabled = false;  // interrupts are on afterwards whatever they were
    loader::hookKeyboard();
    const platform::FarPtr guard = p.interruptHandlerAddress(loader::keyboardGuardIsr);
    char installed[32];
    std::snprintf(installed, sizeof installed, "vec 09 %04x:%04x", guard.segment, guard.offset);
    EXPECT_EQ(everything(), (Texts{"cli", "vecread 09", installed, "sti"}));
    EXPECT_TRUE(p.interruptsEnabled);
    EXPECT_EQ(loader::loaderState.savedKeyboardVector.offset, biosHandler.offset);
    EXPECT_EQ(loader::loaderState.savedKeyboardVector.segment, biosHandler.segment);
    EXPECT_EQ(p.handlerAt(p.vectors[9]), &loader::keyboardGuardIsr);

    p.clear();
    loader::unhookKeyboard();
    EXPECT_EQ(everything(), (Texts{"cli", "vec 09 f000:e987", "sti"}));
}

TEST_F(GuardPorts, EscapePressIsOneReadAndAJumpToTheSavedHandler) {
    loader::hookKeyboard();
    EXPECT_EQ(interrupt(0x01, 0x4C), (Texts{"in 060 01", "jump f000:e987"}));
}

// Every other byte: read 0x60, pulse bit 7 of 0x61 around the value read
// there, end of interrupt; no jump, no status-port test.
TEST_F(GuardPorts, EveryOtherByteIsAcknowledgedAndDropped) {
    loader::hookKeyboard();
    struct Case {
        uint8_t code, control;
        const char* high;  // control with bit 7 set
    };
    const Case cases[] = {
        {0x81, 0x4C, "cc"},  // the Escape release
        {0x00, 0x00, "80"}, {0x02, 0x4C, "cc"}, {0x1C, 0x30, "b0"},
        {0x2A, 0x4C, "cc"}, {0xE0, 0x4C, "cc"},  // a prefix byte
        {0xFA, 0x7F, "ff"},                      // a keyboard reply
        {0xFF, 0xCC, "cc"},                      // bit 7 already set: the pulse writes it back unchanged, then as read
    };
    for (const Case& c : cases) {
        char code[16], control[16], low[16], high[16];
        std::snprintf(code, sizeof code, "in 060 %02x", c.code);
        std::snprintf(control, sizeof control, "in 061 %02x", c.control);
        std::snprintf(high, sizeof high, "out 061 %s", c.high);
        std::snprintf(low, sizeof low, "out 061 %02x", c.control);
        EXPECT_EQ(interrupt(c.code, c.control), (Texts{code, control, high, low, "out 020 20"}))
            << "byte " << int{c.code};
    }
}

}  // namespace
