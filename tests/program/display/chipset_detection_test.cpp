// SPDX-License-Identifier: MIT
// Detection against scripted cards: which kind wins, what the display record
// says afterwards, and the exact register traffic where it matters.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "program/display/bank_routines.h"
#include "program/display/chipset_detection.h"
#include "program/display/display_state.h"
#include "program/loader/loader_state.h"
#include "program/loader/program.h"
#include "tests/support/scripted_vga.h"

namespace {

using testing_support::Access;
using testing_support::Chipset;
using testing_support::ScriptedCard;
using testing_support::ScriptedVga;

enum class Kind { none, paradise, vesa, trident, et3000, et4000 };

struct DetectionCase {
    const char* name;
    ScriptedCard card;
    Kind expected;
};

ScriptedCard with(ScriptedCard c, void (*change)(ScriptedCard&)) {
    change(c);
    return c;
}

const DetectionCase detectionCases[] = {
    {"plainVga", ScriptedCard{}, Kind::none},
    {"paradise1M", ScriptedCard::paradise(0xC0), Kind::paradise},
    {"paradise512K", ScriptedCard::paradise(0x80), Kind::paradise},
    {"paradiseBeforeVesa", ScriptedCard::vesaOn(ScriptedCard::paradise()), Kind::paradise},
    {"paradise256KIsNot", ScriptedCard::paradise(0x40), Kind::none},
    {"paradise256KNoBankingIsNot", ScriptedCard::paradise(0x00), Kind::none},
    {"paradise256KFallsToVesa", ScriptedCard::vesaOn(ScriptedCard::paradise(0x40)), Kind::vesa},
    {"gc09NonZeroSkipsParadise", with(ScriptedCard::paradise(), [](ScriptedCard& c) { c.gc09Start = 0x01; }),
     Kind::none},
    {"vesaBios", ScriptedCard::vesaOn(ScriptedCard{}), Kind::vesa},
    {"vesaBeforeTrident", ScriptedCard::vesaOn(ScriptedCard::trident()), Kind::vesa},
    {"vesaBeforeTseng", ScriptedCard::vesaOn(ScriptedCard::et4000()), Kind::vesa},
    {"vesaFailureAnswerIsNot", with(ScriptedCard::trident(0x01), [](ScriptedCard& c) { c.vesaAnswer = 0x014F; }),
     Kind::none},
    {"vesaFailureThenTrident", with(ScriptedCard::trident(0x02), [](ScriptedCard& c) { c.vesaAnswer = 0x014F; }),
     Kind::trident},
    {"tridentVersion00", ScriptedCard::trident(0x00), Kind::none},
    {"tridentVersion01", ScriptedCard::trident(0x01), Kind::none},
    {"tridentVersion02", ScriptedCard::trident(0x02), Kind::trident},
    {"tridentVersion0F", ScriptedCard::trident(0x0F), Kind::trident},
    {"tridentVersion10", ScriptedCard::trident(0x10), Kind::none},
    {"tridentVersion33", ScriptedCard::trident(0x33), Kind::none},
    {"et4000", ScriptedCard::et4000(), Kind::et4000},
    {"et3000", ScriptedCard::et3000(), Kind::et3000},
    {"crtcPassesSegmentAbsent", with(ScriptedCard::et4000(), [](ScriptedCard& c) { c.segmentPresent = false; }),
     Kind::none},
    {"crtcPassesSegmentHalf", with(ScriptedCard::et4000(), [](ScriptedCard& c) { c.segmentKeeps = 0xAA; }), Kind::none},
    {"crtcHalfIsEt3000", with(ScriptedCard::et3000(), [](ScriptedCard& c) { c.crtc33Keeps = 0x0A; }), Kind::et3000},
};

void PrintTo(const DetectionCase& c, std::ostream* os) { *os << c.name; }

class Detection : public ::testing::TestWithParam<DetectionCase> {};

void expectOutcome(Kind expected) {
    const display::DisplayState& d = display::displayState;
    EXPECT_EQ(d.isParadise, expected == Kind::paradise ? 1 : 0);
    EXPECT_EQ(d.isVesa, expected == Kind::vesa ? 1 : 0);
    EXPECT_EQ(d.isTrident, expected == Kind::trident ? 1 : 0);
    EXPECT_EQ(d.isTseng, expected == Kind::et3000 || expected == Kind::et4000 ? 1 : 0);
    EXPECT_EQ(d.isEt4000, expected == Kind::et4000 ? 1 : 0);
    const uint16_t matched = expected == Kind::none ? 0 : 1;
    EXPECT_EQ(d.svgaFound, matched);
    EXPECT_EQ(loader::loaderState.videoOk, matched);
    display::BankRoutine routine = display::bankNone;
    switch (expected) {
        case Kind::none: break;
        case Kind::paradise: routine = display::bankParadise; break;
        case Kind::vesa: routine = display::bankVesa; break;
        case Kind::trident: routine = display::bankTrident; break;
        case Kind::et3000: routine = display::bankEt3000; break;
        case Kind::et4000: routine = display::bankEt4000; break;
    }
    EXPECT_EQ(d.bankRoutine, routine);
    EXPECT_EQ(d.currentBank, 0);
    EXPECT_EQ(d.screenWidth, 0);
    EXPECT_EQ(d.screenHeight, 0);
}

TEST_P(Detection, FirstKindThatAnswersWinsAndSecondCallAgrees) {
    ScriptedVga vga(GetParam().card);
    platform::ScopedBinding bind(vga);
    loader::startProgram();
    vga.memory[ScriptedVga::textCellLinear] = 'K';

    display::detectChipset();
    expectOutcome(GetParam().expected);
    // The borrowed text byte is back and the Paradise bank register at 0.
    EXPECT_EQ(vga.memory[ScriptedVga::textCellLinear], 'K');
    EXPECT_EQ(vga.gc[0x09], GetParam().card.gc09Start);
    // Detection leaves interrupts alone.
    EXPECT_TRUE(vga.texts({Access::Kind::cli, Access::Kind::sti}).empty());

    const std::vector<std::string> first = vga.portTexts();
    vga.clear();
    display::detectChipset();
    expectOutcome(GetParam().expected);
    EXPECT_EQ(vga.memory[ScriptedVga::textCellLinear], 'K');
    // A Tseng's segment register is restored, so the rerun sees the same bytes.
    EXPECT_EQ(vga.portTexts(), first);
}

INSTANTIATE_TEST_SUITE_P(Cards, Detection, ::testing::ValuesIn(detectionCases),
                         [](const auto& info) { return std::string(info.param.name); });

// No answer is remembered between calls: after a match, the same call on a
// machine whose card answers nothing resets every flag, the bank routine and
// currentBank, and gives no match.
TEST_P(Detection, SecondCallOnACardThatAnswersNothingForgetsTheFirst) {
    {
        ScriptedVga vga(GetParam().card);
        platform::ScopedBinding bind(vga);
        loader::startProgram();
        display::detectChipset();
    }
    display::displayState.currentBank = 3;
    ScriptedVga plain(ScriptedCard{});
    platform::ScopedBinding bind(plain);
    display::detectChipset();
    expectOutcome(Kind::none);
}

// The program starts with every field zero and no bank routine at all;
// detection starts from bankNone and leaves the graphics mode's size alone.
TEST(DisplayStateReset, ProgramStartEmptiesTheRecordDetectionKeepsTheModeSize) {
    ScriptedVga vga(ScriptedCard{});
    platform::ScopedBinding bind(vga);
    display::DisplayState& d = display::displayState;
    auto dirty = [&d] { d = display::DisplayState{display::bankTrident, 3, 1, 1, 1, 1, 1, 1, 640, 480}; };
    dirty();
    display::detectChipset();
    EXPECT_EQ(d.bankRoutine, display::bankNone);
    EXPECT_EQ(d.currentBank, 0);
    EXPECT_EQ(d.svgaFound + d.isTseng + d.isEt4000 + d.isParadise + d.isTrident + d.isVesa, 0);
    EXPECT_EQ(d.screenWidth, 640);
    EXPECT_EQ(d.screenHeight, 480);

    dirty();
    loader::startProgram();
    EXPECT_EQ(d.bankRoutine, nullptr);
    EXPECT_EQ(d.currentBank, 0);
    EXPECT_EQ(d.svgaFound + d.isTseng + d.isEt4000 + d.isParadise + d.isTrident + d.isVesa, 0);
    EXPECT_EQ(d.screenWidth, 0);
    EXPECT_EQ(d.screenHeight, 0);
}

// The full traffic of a failed detection on a plain VGA: every test in
// order, no Tseng KEY, and each borrowed register put back.
TEST(DetectionSequence, PlainVgaTriesEveryKindInOrder) {
    ScriptedVga vga(ScriptedCard{});
    platform::ScopedBinding bind(vga);
    loader::startProgram();
    display::detectChipset();
    const std::vector<std::string> paradiseBankWrites = {"outw 3ce 0109", "outw 3ce 0009", "outw 3ce 0109",
                                                         "outw 3ce 0009", "outw 3ce 0009", "outw 3ce 0109",
                                                         "outw 3ce 0009"};
    std::vector<std::string> expected = {"out 3ce 09", "in 3cf 00", "outw 3ce 050f"};
    expected.insert(expected.end(), paradiseBankWrites.begin(), paradiseBankWrites.end());
    const std::vector<std::string> rest = {// VESA query in between (not a port access), then Trident.
                                           "out 3c4 0b", "in 3c5 00",
                                           // Tseng: CRTC 0x33 keeps nothing; the saved byte goes back.
                                           "out 3d4 33", "in 3d5 00", "outw 3d4 0a33", "out 3d4 33", "in 3d5 00",
                                           "outw 3d4 0033",
                                           // Port 0x3CD reads 0xFF: the saved byte goes back, no match.
                                           "in 3cd ff", "out 3cd aa", "in 3cd ff", "out 3cd ff"};
    expected.insert(expected.end(), rest.begin(), rest.end());
    EXPECT_EQ(vga.portTexts(), expected);

    const auto bios = vga.texts({Access::Kind::videoBios});
    ASSERT_EQ(bios.size(), 1u);
    EXPECT_EQ(bios[0], "int10 ax=4f00 bx=0000 cx=0000 dx=0000");
    const Access& query = *std::find_if(vga.log.begin(), vga.log.end(),
                                        [](const Access& a) { return a.kind == Access::Kind::videoBios; });
    // ES:DI reaches a 256-byte buffer that is all zero.
    const uint32_t buffer = (uint32_t{query.regs.es} << 4) + query.regs.di;
    for (uint32_t i = 0; i < 256; ++i) {
        ASSERT_EQ(*vga.hostByte(platform::FarPtr{static_cast<uint16_t>((buffer + i) & 0xF),
                                                 static_cast<uint16_t>((buffer + i) >> 4)}),
                  0);
    }
}

// A VESA BIOS that answers is asked once, right after, for mode 0x101's
// information, into a 256-byte buffer of its own (the controller block's
// stays as the BIOS left it); no port is touched after the Paradise probe.
TEST(DetectionSequence, VesaBiosIsAskedForMode101sInformation) {
    ScriptedVga vga(ScriptedCard::vesaOn(ScriptedCard{}));
    platform::ScopedBinding bind(vga);
    loader::startProgram();
    display::detectChipset();
    EXPECT_EQ(vga.texts({Access::Kind::videoBios}),
              (std::vector<std::string>{"int10 ax=4f00 bx=0000 cx=0000 dx=0000", "int10 ax=4f01 bx=0000 cx=0101 dx=0000"}));
    std::vector<const Access*> calls;
    for (const Access& a : vga.log) {
        if (a.kind == Access::Kind::videoBios) calls.push_back(&a);
    }
    ASSERT_EQ(calls.size(), 2u);
    const uint32_t info = (uint32_t{calls[0]->regs.es} << 4) + calls[0]->regs.di;
    const uint32_t mode = (uint32_t{calls[1]->regs.es} << 4) + calls[1]->regs.di;
    EXPECT_TRUE(mode >= info + 256 || mode + 256 <= info) << "the two blocks overlap";
    const std::vector<std::string> ports = vga.portTexts();
    ScriptedVga plain(ScriptedCard{});
    {
        platform::ScopedBinding plainBinding(plain);
        loader::startProgram();
        display::detectChipset();
    }
    const std::vector<std::string> plainPorts = plain.portTexts();
    ASSERT_LE(ports.size(), plainPorts.size());
    EXPECT_EQ(ports, std::vector<std::string>(plainPorts.begin(), plainPorts.begin() + static_cast<long>(ports.size())));
    EXPECT_EQ(ports.back(), "outw 3ce 0009") << "the Paradise probe is the last port traffic";
}

TEST(DetectionSequence, Et4000PassesCrtcRestoresItAndEnablesTheKey) {
    ScriptedCard card = ScriptedCard::et4000();
    card.crtc33Start = 0x03;
    card.segmentStart = 0x11;
    ScriptedVga vga(card);
    platform::ScopedBinding bind(vga);
    loader::startProgram();
    display::detectChipset();
    std::vector<std::string> log = vga.portTexts();
    const std::vector<std::string> tseng = {
        "out 3d4 33", "in 3d5 03", "outw 3d4 0a33", "out 3d4 33", "in 3d5 0a",  "outw 3d4 0533",
        "out 3d4 33", "in 3d5 05", "outw 3d4 0333", "out 3bf 03", "out 3d8 a0", "in 3cd 11",
        "out 3cd aa", "in 3cd aa", "out 3cd 55",    "in 3cd 55",  "out 3cd 11"};
    ASSERT_GE(log.size(), tseng.size());
    EXPECT_EQ(std::vector<std::string>(log.end() - static_cast<long>(tseng.size()), log.end()), tseng);
    EXPECT_EQ(vga.crtc[0x33], 0x03);
    EXPECT_EQ(vga.segment, 0x11);
}

TEST(DetectionSequence, Et3000SkipsTheKey) {
    ScriptedVga vga(ScriptedCard::et3000());
    platform::ScopedBinding bind(vga);
    loader::startProgram();
    display::detectChipset();
    for (const std::string& t : vga.portTexts()) {
        EXPECT_NE(t, "out 3bf 03");
        EXPECT_NE(t, "out 3d8 a0");
    }
    EXPECT_EQ(vga.segment, 0x40);
}

// A card that holds only some bits of each register fails, and both saved
// bytes are written back on the failing paths.
TEST(DetectionSequence, PartlyAnsweringTsengIsRestored) {
    ScriptedCard card = ScriptedCard::et4000();
    card.crtc33Keeps = 0x0A;  // keeps 0x0A, loses 0x05
    card.crtc33Start = 0x0E;
    card.segmentKeeps = 0xAA;  // keeps 0xAA, loses 0x55
    card.segmentStart = 0x22;
    ScriptedVga vga(card);
    platform::ScopedBinding bind(vga);
    loader::startProgram();
    display::detectChipset();
    std::vector<std::string> log = vga.portTexts();
    const std::vector<std::string> tseng = {"out 3d4 33",    "in 3d5 0e",     "outw 3d4 0a33", "out 3d4 33",
                                            "in 3d5 0a",     "outw 3d4 0533", "out 3d4 33",    "in 3d5 00",
                                            "outw 3d4 0e33", "in 3cd 22",     "out 3cd aa",    "in 3cd aa",
                                            "out 3cd 55",    "in 3cd 00",     "out 3cd 22"};
    ASSERT_GE(log.size(), tseng.size());
    EXPECT_EQ(std::vector<std::string>(log.end() - static_cast<long>(tseng.size()), log.end()), tseng);
    EXPECT_EQ(loader::loaderState.videoOk, 0);
    EXPECT_EQ(vga.segment, 0x22);
}

TEST(DetectionSequence, GcNineNonZeroWritesNoParadiseRegister) {
    ScriptedCard card = ScriptedCard::trident();
    card.gc09Start = 0x80;
    ScriptedVga vga(card);
    platform::ScopedBinding bind(vga);
    loader::startProgram();
    display::detectChipset();
    const std::vector<std::string> log = vga.portTexts();
    ASSERT_GE(log.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(log.begin(), log.begin() + 4),
              (std::vector<std::string>{"out 3ce 09", "in 3cf 80", "out 3c4 0b", "in 3c5 02"}));
    EXPECT_EQ(display::displayState.isTrident, 1);
}

// The Paradise bank test on the text cell: fourteen bank writes, each pattern
// in the order first, second, first, second, second, first, 0; the unlock stays.
TEST(DetectionSequence, ParadiseBankTestTrafficAndUnlockLeftOn) {
    for (uint8_t memoryBits : {uint8_t{0x40}, uint8_t{0xC0}}) {
        ScriptedVga vga(ScriptedCard::paradise(memoryBits));
        platform::ScopedBinding bind(vga);
        loader::startProgram();
        vga.memory[ScriptedVga::textCellLinear] = 0x5A;
        vga.pagedCell[0x01] = 0x77;
        display::detectChipset();
        std::vector<std::string> traffic;
        for (const Access& a : vga.log) {
            if (a.kind == Access::Kind::outWord || a.kind == Access::Kind::peek || a.kind == Access::Kind::poke)
                traffic.push_back(a.text());
        }
        const std::vector<std::string> onePattern12 = {
            "outw 3ce 0109",     "peek b800:0000 77", "poke b800:0000 34", "outw 3ce 0009",     "peek b800:0000 5a",
            "poke b800:0000 12", "outw 3ce 0109",     "peek b800:0000 34", "outw 3ce 0009",     "peek b800:0000 12",
            "outw 3ce 0009",     "poke b800:0000 5a", "outw 3ce 0109",     "poke b800:0000 77", "outw 3ce 0009"};
        ASSERT_GE(traffic.size(), 1 + 2 * onePattern12.size());
        EXPECT_EQ(traffic[0], "outw 3ce 050f");
        EXPECT_EQ(std::vector<std::string>(traffic.begin() + 1, traffic.begin() + 1 + onePattern12.size()),
                  onePattern12);
        EXPECT_EQ(vga.memory[ScriptedVga::textCellLinear], 0x5A);
        EXPECT_EQ(vga.pagedCell[0x01], 0x77);
        EXPECT_EQ(vga.gc[0x09], 0x00);
        EXPECT_EQ(vga.gc[0x0F], 0x05);
        EXPECT_EQ(display::displayState.isParadise, memoryBits == 0xC0 ? 1 : 0);
    }
}

// With a bank register that does nothing, the second byte lands on the first
// and the test fails at once; the first pattern is the only one run, and the
// cell still ends with its old byte.
TEST(ParadiseBankTest, DeadBankRegisterFailsAfterOnePattern) {
    ScriptedVga vga(ScriptedCard{});
    platform::ScopedBinding bind(vga);
    loader::startProgram();
    vga.memory[ScriptedVga::textCellLinear] = 0xC3;
    EXPECT_FALSE(display::testParadiseBanking(display::writeParadiseBank, 1, 0));
    EXPECT_EQ(vga.memory[ScriptedVga::textCellLinear], 0xC3);
    EXPECT_EQ(vga.texts({Access::Kind::outWord}).size(), 7u);
}

TEST(ParadiseBankTest, WorkingBankRegisterPassesBothPatterns) {
    ScriptedVga vga(ScriptedCard::paradise());
    platform::ScopedBinding bind(vga);
    loader::startProgram();
    vga.gc[0x0F] = 0x05;
    vga.memory[ScriptedVga::textCellLinear] = 0xC3;
    EXPECT_TRUE(display::testParadiseBanking(display::writeParadiseBank, 1, 0));
    EXPECT_EQ(vga.memory[ScriptedVga::textCellLinear], 0xC3);
    EXPECT_EQ(vga.texts({Access::Kind::outWord}).size(), 14u);
    EXPECT_EQ(vga.gc[0x09], 0);
}

}  // namespace
