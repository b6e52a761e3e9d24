// SPDX-License-Identifier: MIT
// Mode setting, selectBank and the six bank routines: the bytes each writes
// for each bank, wrap-around at the register's width, and the interrupt flag.
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "program/display/bank_routines.h"
#include "program/display/chipset_detection.h"
#include "program/display/display_state.h"
#include "program/display/mode_control.h"
#include "program/loader/program.h"
#include "platform/backend.h"
#include "tests/support/scripted_platform.h"
#include "tests/support/scripted_vga.h"

namespace {

using testing_support::Access;
using testing_support::ScriptedCard;
using testing_support::ScriptedPlatform;
using testing_support::ScriptedVga;

// Drives the display code against scripted platforms that log port accesses, BIOS calls and
// interrupt changes, and compares that log as text, order included. Each test binds its platform
// for the length of its scope, then calls startProgram, and only then sets fields of the shared
// displayState. The tests count on startProgram leaving those fields at zero and the log empty.
// Three parameter tables cover the bank routines, the VESA granularity and the graphics modes;
// single tests cover precedence, the case of no known chipset and the return to text mode.
struct BankCase {
    const char* name;
    display::BankRoutine routine;
    uint16_t bank;
    std::vector<std::string> traffic;  // ports and BIOS calls, then the final sti
};

// GC 0x06 reads 0x01 on the scripted Trident: bit 2 is added, bit 0 kept.
const BankCase bankCases[] = {
    {"et3000Bank0", display::bankEt3000, 0, {"out 3cd 40"}},
    {"et3000Bank1", display::bankEt3000, 1, {"out 3cd 49"}},
    {"et3000Bank2", display::bankEt3000, 2, {"out 3cd 52"}},
    {"et3000Bank3", display::bankEt3000, 3, {"out 3cd 5b"}},
    {"et3000Bank4", display::bankEt3000, 4, {"out 3cd 64"}},
    {"et3000Bank8Wraps", display::bankEt3000, 8, {"out 3cd 40"}},
    {"et4000Bank0", display::bankEt4000, 0, {"out 3bf 03", "out 3d8 a0", "out 3cd 00"}},
    {"et4000Bank1", display::bankEt4000, 1, {"out 3bf 03", "out 3d8 a0", "out 3cd 11"}},
    {"et4000Bank4", display::bankEt4000, 4, {"out 3bf 03", "out 3d8 a0", "out 3cd 44"}},
    {"et4000Bank16Wraps", display::bankEt4000, 16, {"out 3bf 03", "out 3d8 a0", "out 3cd 00"}},
    {"paradiseBank0", display::bankParadise, 0, {"outw 3ce 050f", "outw 3ce 0009"}},
    {"paradiseBank1", display::bankParadise, 1, {"outw 3ce 050f", "outw 3ce 1009"}},
    {"paradiseBank4", display::bankParadise, 4, {"outw 3ce 050f", "outw 3ce 4009"}},
    {"paradiseBank16Wraps", display::bankParadise, 16, {"outw 3ce 050f", "outw 3ce 0009"}},
    {"tridentBank0",
     display::bankTrident,
     0,
     {"out 3ce 06", "in 3cf 01", "outw 3ce 0506", "out 3c4 0b", "in 3c5 33", "outw 3c4 020e"}},
    {"tridentBank1",
     display::bankTrident,
     1,
     {"out 3ce 06", "in 3cf 01", "outw 3ce 0506", "out 3c4 0b", "in 3c5 33", "outw 3c4 030e"}},
    {"tridentBank2",
     display::bankTrident,
     2,
     {"out 3ce 06", "in 3cf 01", "outw 3ce 0506", "out 3c4 0b", "in 3c5 33", "outw 3c4 000e"}},
    {"tridentBank3",
     display::bankTrident,
     3,
     {"out 3ce 06", "in 3cf 01", "outw 3ce 0506", "out 3c4 0b", "in 3c5 33", "outw 3c4 010e"}},
    {"tridentBank4",
     display::bankTrident,
     4,
     {"out 3ce 06", "in 3cf 01", "outw 3ce 0506", "out 3c4 0b", "in 3c5 33", "outw 3c4 060e"}},
    {"vesaBank3", display::bankVesa, 3, {"int10 ax=4f05 bx=0000 cx=0000 dx=0003"}},
    {"vesaBank4", display::bankVesa, 4, {"int10 ax=4f05 bx=0000 cx=0000 dx=0004"}},
    {"none", display::bankNone, 3, {}},
};

// gtest calls this to show a parameter, so failures name the case instead of dumping the struct's
// bytes.
void PrintTo(const BankCase& c, std::ostream* os) { *os << c.name; }

// The expected values follow a pattern for each chipset. ET3000 writes 0x40 with the bank in two
// three-bit fields, so bank 4 gives 40 + 20 + 04 = 64 hex and bank 8 wraps to 40. ET4000 repeats
// the bank in both halves of the byte: bank 4 gives 44. Paradise puts it in the upper four bits of
// the value for index 09: bank 4 gives 4009. Trident flips bit 1: bank 0 gives 02, bank 2 gives 00
// and bank 4 gives 06.
class BankRoutines : public ::testing::TestWithParam<BankCase> {};

// Through selectBank, called with interrupts on and with them off: it
// disables them, stores the bank, and the routine ends by enabling them.
TEST_P(BankRoutines, SelectBankWritesTheTableAndEndsWithInterruptsOn) {
    for (bool interruptsAtCall : {true, false}) {
        // A new platform for each pass, so the log holds the traffic of a single selectBank call.
        ScriptedPlatform p;
        platform::ScopedBinding bind(p);
        loader::startProgram();
        p.interruptsEnabled = interruptsAtCall;
        // Only the value from 3CF returns in a write, as 01 with bit 2 added; the 33 from 3C5
        // shows up in the log as read and in no write.
        p.onIn = [](uint16_t port) -> uint8_t { return port == 0x3CF ? 0x01 : port == 0x3C5 ? 0x33 : 0xFF; };
        display::displayState.bankRoutine = GetParam().routine;
        display::selectBank(GetParam().bank);

        // With cli first and sti last, the exact comparison also proves that the chipset's traffic
        // runs with interrupts off. For bankNone just these two remain.
        std::vector<std::string> expected = {"cli"};
        expected.insert(expected.end(), GetParam().traffic.begin(), GetParam().traffic.end());
        expected.push_back("sti");
        EXPECT_EQ(p.texts({Access::Kind::in, Access::Kind::out, Access::Kind::outWord, Access::Kind::videoBios,
                           Access::Kind::cli, Access::Kind::sti}),
                  expected);
        // The stored number is not wrapped: bank 16 stays 16 here although the ET4000 register
        // received 00.
        EXPECT_EQ(display::displayState.currentBank, GetParam().bank);
        EXPECT_TRUE(p.interruptsEnabled);
    }
}

// gtest builds test names from these strings, so they must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Table, BankRoutines, ::testing::ValuesIn(bankCases),
                         [](const auto& info) { return std::string(info.param.name); });

// bankTrident and bankParadise take the bank from currentBank, which
// selectBank has stored; the argument is the same number.
TEST(BankRoutinesDirect, TridentAndParadiseReadCurrentBank) {
    ScriptedPlatform p;
    platform::ScopedBinding bind(p);
    loader::startProgram();
    // With zero read back, the Trident write becomes 0406 and not 0506 as in the table: bit 0 is
    // taken from the register, not forced on.
    p.onIn = [](uint16_t) -> uint8_t { return 0x00; };
    // The stored bank and the argument differ on purpose. Bank 1 gives 1009 and 030e; had the
    // argument been used, the words would be 4009 and 060e.
    display::displayState.currentBank = 1;
    display::bankParadise(4);
    display::bankTrident(4);
    const auto words = p.texts({Access::Kind::outWord});
    EXPECT_EQ(words, (std::vector<std::string>{"outw 3ce 050f", "outw 3ce 1009", "outw 3ce 0406", "outw 3c4 030e"}));
}

// The VESA window position counts in units of the granularity that mode
// 0x101's information block gives: after detection, each bank is 64 KB /
// granularity units. An answer that is no success, or a granularity that
// does not divide 64 KB, leaves the bank number itself as the position.
struct GranularityCase {
    const char* name;
    // 0x004F is the VESA success answer. 0x014F reports a failed call, and 0x4F01 is the request
    // left unchanged, as by a BIOS without the function.
    uint16_t answer;         // AX after 4F01h
    uint16_t granularityKb;  // as the block gives it
    // 64 / granularityKb where the answer counts, otherwise 1. With 16 KB units it is 4, so bank 3
    // is requested as position 12, dx=000c.
    uint16_t unitsPerBank;   // what bank b's position is b times
};

// The odd rows each reach the fallback by another way: 64 / 24 leaves a remainder, 0 cannot be a
// divisor, 128 is larger than a bank, and the last two carry a usable granularity under an answer
// that is no success.
const GranularityCase granularityCases[] = {
    {"kb64", 0x004F, 64, 1},       {"kb32", 0x004F, 32, 2},          {"kb16", 0x004F, 16, 4},
    {"kb8", 0x004F, 8, 8},         {"kb4", 0x004F, 4, 16},           {"kb2", 0x004F, 2, 32},
    {"kb1", 0x004F, 1, 64},        {"kb24DoesNotDivide", 0x004F, 24, 1}, {"kb0", 0x004F, 0, 1},
    {"kb128", 0x004F, 128, 1},     {"failed", 0x014F, 32, 1},        {"unsupported", 0x4F01, 16, 1},
};

void PrintTo(const GranularityCase& c, std::ostream* os) { *os << c.name; }

class VesaGranularity : public ::testing::TestWithParam<GranularityCase> {};

// The order matters: detection reads the mode information from the card, the mode is set, and only
// then are banks selected.
TEST_P(VesaGranularity, BankCallsCarryThePositionInGranularityUnits) {
    const GranularityCase& c = GetParam();
    ScriptedCard card = ScriptedCard::vesaOn(ScriptedCard{});
    card.vesaModeInfoAnswer = c.answer;
    card.vesaGranularityKb = c.granularityKb;
    ScriptedVga vga(card);
    platform::ScopedBinding bind(vga);
    loader::startProgram();
    display::detectChipset();
    // Stops here if VESA was not chosen, since the calls expected below would then belong to
    // another bank routine.
    ASSERT_EQ(display::displayState.isVesa, 1);
    display::setGraphicsMode();
    for (uint16_t bank = 0; bank < 5; ++bank) {
        // Drops the traffic of detection, mode setting and the previous bank, so each comparison
        // sees one call.
        vga.clear();
        display::selectBank(bank);
        char call[64];
        // The largest position is bank 4 in 1 KB units, 4 * 64 = 256, printed as 0100.
        std::snprintf(call, sizeof call, "int10 ax=4f05 bx=0000 cx=0000 dx=%04x", bank * c.unitsPerBank);
        EXPECT_EQ(vga.texts({Access::Kind::in, Access::Kind::out, Access::Kind::outWord, Access::Kind::videoBios,
                             Access::Kind::cli, Access::Kind::sti}),
                  (std::vector<std::string>{"cli", call, "sti"})) << "bank " << bank;
        // Where the position is right, the window shows the bank's 64 KB.
        if (c.unitsPerBank * c.granularityKb == 64) {
            // The condition leaves out every fallback row, for example 24 * 1 or 32 * 1. For bank
            // 3 the window has to start at 0x30000.
            EXPECT_EQ(vga.windowBase(), bank * 0x10000u);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Table, VesaGranularity, ::testing::ValuesIn(granularityCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct ModeCase {
    const char* name;
    // A pointer to member lets one test body set whichever flag the row names.
    uint16_t display::DisplayState::*flag;
    const char* call;
};

// The VESA call takes its mode number in BX. The other three use the plain mode set, AH = 00 with
// the mode in AL, so ax=005d asks for mode 5D.
const ModeCase modeCases[] = {
    {"vesa", &display::DisplayState::isVesa, "int10 ax=4f02 bx=0101 cx=0000 dx=0000"},
    {"trident", &display::DisplayState::isTrident, "int10 ax=005d bx=0000 cx=0000 dx=0000"},
    {"paradise", &display::DisplayState::isParadise, "int10 ax=005f bx=0000 cx=0000 dx=0000"},
    {"tseng", &display::DisplayState::isTseng, "int10 ax=002e bx=0000 cx=0000 dx=0000"},
};

void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.name; }

class GraphicsMode : public ::testing::TestWithParam<ModeCase> {};

TEST_P(GraphicsMode, OneBiosCallThenNoBankAnd640x480) {
    ScriptedPlatform p;
    platform::ScopedBinding bind(p);
    loader::startProgram();
    display::displayState.*(GetParam().flag) = 1;
    display::displayState.isEt4000 = 1;  // not consulted: an ET4000 sets the ET3000's mode
    display::setGraphicsMode();
    EXPECT_EQ(p.texts({Access::Kind::videoBios}), std::vector<std::string>{GetParam().call});
    // 0xFFFF lies outside the banks used here, so no real bank counts as selected straight after
    // the mode set.
    EXPECT_EQ(display::displayState.currentBank, 0xFFFF);
    EXPECT_EQ(display::displayState.screenWidth, 640);
    EXPECT_EQ(display::displayState.screenHeight, 480);
    // Setting the mode leaves the interrupt flag alone, in contrast to selectBank.
    EXPECT_TRUE(p.texts({Access::Kind::cli, Access::Kind::sti}).empty());
}

INSTANTIATE_TEST_SUITE_P(Kinds, GraphicsMode, ::testing::ValuesIn(modeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The flags are taken in the order VESA, Trident, Paradise, Tseng.
TEST(GraphicsModeOrder, FirstFlagSetDecides) {
    ScriptedPlatform p;
    platform::ScopedBinding bind(p);
    loader::startProgram();
    // Three flags are set together, and the single call for mode 5D shows that Trident wins over
    // both others. The VESA flag stays clear, as it would come first.
    display::displayState.isTseng = 1;
    display::displayState.isParadise = 1;
    display::displayState.isTrident = 1;
    display::setGraphicsMode();
    EXPECT_EQ(p.texts({Access::Kind::videoBios}), std::vector<std::string>{"int10 ax=005d bx=0000 cx=0000 dx=0000"});
}

// isEt4000 on its own selects nothing. The fields keep the zeros from startProgram, so currentBank
// is 0 here and not the 0xFFFF that a successful mode set stores.
TEST(GraphicsModeOrder, NoKindMeansNoCallAndNoChange) {
    ScriptedPlatform p;
    platform::ScopedBinding bind(p);
    loader::startProgram();
    display::displayState.isEt4000 = 1;
    display::setGraphicsMode();
    // The whole log is checked, not just BIOS calls, so a stray port access would fail as well.
    EXPECT_TRUE(p.log.empty());
    EXPECT_EQ(display::displayState.currentBank, 0);
    EXPECT_EQ(display::displayState.screenWidth, 0);
    EXPECT_EQ(display::displayState.screenHeight, 0);
}

TEST(TextMode, TwoCallsTwoIdenticalModeSetsAndNoFieldChanges) {
    ScriptedPlatform p;
    platform::ScopedBinding bind(p);
    loader::startProgram();
    display::displayState.isTseng = 1;
    display::displayState.bankRoutine = display::bankEt3000;
    // Gives the width and height nonzero values, so that a text mode set which cleared them would
    // be noticed.
    display::setGraphicsMode();
    // Replaces the 0xFFFF from the mode set by an ordinary bank, so that a reset to either 0xFFFF
    // or 0 would show.
    display::displayState.currentBank = 4;
    p.clear();
    // A copy by value, taken before the calls, so later changes to displayState cannot reach it.
    const display::DisplayState before = display::displayState;
    display::setTextMode();
    // The second call must reach the BIOS too; being in text mode already is no reason to skip it.
    display::setTextMode();
    EXPECT_EQ(p.texts({Access::Kind::videoBios}), (std::vector<std::string>{"int10 ax=0003 bx=0000 cx=0000 dx=0000",
                                                                            "int10 ax=0003 bx=0000 cx=0000 dx=0000"}));
    // Counts entries of every kind: the two BIOS calls are all that happens, with no port access
    // and no change of the interrupt flag.
    EXPECT_EQ(p.log.size(), 2u);
    EXPECT_EQ(display::displayState.currentBank, before.currentBank);
    EXPECT_EQ(display::displayState.screenWidth, before.screenWidth);
    EXPECT_EQ(display::displayState.screenHeight, before.screenHeight);
    EXPECT_EQ(display::displayState.bankRoutine, before.bankRoutine);
}

}  // namespace
