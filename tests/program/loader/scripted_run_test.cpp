// SPDX-License-Identifier: MIT
// The loader's sequence on a scripted platform: the no-card exit, and the
// order of the show on a card without a Sound Blaster.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "program/loader/loader_state.h"
#include "program/loader/program.h"
#include "platform/backend.h"
#include "program/sound/sound_state.h"
#include "tests/support/scripted_vga.h"

namespace {

using testing_support::Access;
using testing_support::ScriptedCard;
using testing_support::ScriptedVga;

struct ProcessEnded {
    uint8_t status;
};

const std::string noCardMessage =
    " It appears that you do not have a TSENG, TRIDENT, PARADISE,\n\r"
    " OR 100% VESA SUPER VGA video card, which is required for this \n\r"
    " awesome loader.  If you do and see this message, please notify\n\r"
    " Copper Surveyor <KeLP> Senior Staff, THANX!!! \n\r$";

TEST(NoCard, PrintsTheMessageAndEndsWithStatusOneTouchingNothingElse) {
    ScriptedVga vga(ScriptedCard{});
    platform::ScopedBinding bind(vga);
    std::string printed;
    vga.onDos = [&](platform::Registers& r) {
        if ((r.ax >> 8) == 0x09) {
            for (uint16_t i = 0;; ++i) {
                const uint8_t c = *vga.hostByte(platform::FarPtr{static_cast<uint16_t>(r.dx + i), r.ds});
                printed.push_back(static_cast<char>(c));
                if (c == '$') break;
            }
        }
        if ((r.ax >> 8) == 0x4C) throw ProcessEnded{static_cast<uint8_t>(r.ax)};
    };
    loader::startProgram();
    vga.clear();
    try {
        loader::runLoader();
        FAIL() << "runLoader returned";
    } catch (const ProcessEnded& e) { EXPECT_EQ(e.status, 1); }
    EXPECT_EQ(printed, noCardMessage);
    const auto dos = vga.texts({Access::Kind::dos});
    ASSERT_EQ(dos.size(), 2u);
    EXPECT_EQ(dos[1].substr(0, 13), "int21 ax=4c01");
    // The one BIOS call is the VESA query; no vector, no mode, no sound port.
    EXPECT_EQ(vga.texts({Access::Kind::videoBios}), std::vector<std::string>{"int10 ax=4f00 bx=0000 cx=0000 dx=0000"});
    EXPECT_TRUE(vga.texts({Access::Kind::vecRead, Access::Kind::vecWrite, Access::Kind::farCall,
                           Access::Kind::keyboardPeek, Access::Kind::delay})
                    .empty());
    for (const Access& a : vga.log) {
        if (a.kind == Access::Kind::in || a.kind == Access::Kind::out) {
            EXPECT_TRUE(a.port >= 0x3B0 && a.port <= 0x3DF) << a.text();
        }
    }
}

// The milestones of a run, in order, as one line each.
std::vector<std::string> milestones(const ScriptedVga& vga) {
    std::vector<std::string> out;
    bool inReveal = false, inSlide = false;
    for (const Access& a : vga.log) {
        const std::string t = a.text();
        if (a.kind == Access::Kind::farCall) {
            // The driver function number is what tells the calls apart.
            char call[16];
            std::snprintf(call, sizeof call, "fm %d", static_cast<int16_t>(a.regs.bx));
            out.push_back(call);
        } else if (a.kind == Access::Kind::videoBios || a.kind == Access::Kind::vecWrite ||
                   a.kind == Access::Kind::dos) {
            out.push_back(t.substr(0, 13));
        } else if (a.kind == Access::Kind::keyboardPeek) {
            out.push_back("peek");
        } else if (t == "out 3c8 ea") {
            out.push_back("cycle");
        } else if (t == "out 3c7 00") {
            out.push_back("fade");
        } else if (a.kind == Access::Kind::poke && a.address.segment == 0xA000 && !inReveal) {
            inReveal = true;
            out.push_back("reveal");
        } else if (a.kind == Access::Kind::poke && a.address.segment == 0xB800 && a.address.offset >= 320 && !inSlide) {
            inSlide = true;
            out.push_back("slide");
        }
    }
    return out;
}

struct SilentRun : ::testing::Test {
    SilentRun() : vga(ScriptedCard::et4000()), bind(vga) { loader::startProgram(); }
    ScriptedVga vga;
    platform::ScopedBinding bind;
};

TEST_F(SilentRun, NoSoundBlasterRunsTheWholeShowInOrder) {
    int peeks = 0;
    vga.onKeyboardPeek = [&]() -> uint16_t { return ++peeks > 3 ? 1 : 0; };
    EXPECT_EQ(loader::runLoader(), 0);
    // The guard goes on right after the mode set and comes off last of all.
    EXPECT_EQ(milestones(vga),
              (std::vector<std::string>{"int10 ax=4f00", "int10 ax=002e", "vec 09 0700:0", "int10 ax=1012", "reveal",
                                        "peek", "cycle", "peek", "cycle", "peek", "cycle", "peek", "fade",
                                        "int10 ax=0003", "int10 ax=0003", "slide", "vec 09 0000:0"}));
    EXPECT_EQ(loader::loaderState.noMusic, 1);
    EXPECT_EQ(vga.vectors[9].segment, 0);
    EXPECT_EQ(vga.vectors[9].offset, 0);
}

TEST_F(SilentRun, KeyWaitingAfterTheRevealSkipsTheLoop) {
    vga.onKeyboardPeek = []() -> uint16_t { return 1; };
    EXPECT_EQ(loader::runLoader(), 0);
    const std::vector<std::string> m = milestones(vga);
    const auto reveal = std::find(m.begin(), m.end(), "reveal");
    ASSERT_NE(reveal, m.end());
    EXPECT_EQ(std::vector<std::string>(reveal, reveal + 3), (std::vector<std::string>{"reveal", "peek", "fade"}));
    EXPECT_EQ(std::count(m.begin(), m.end(), "cycle"), 0);
    // The reveal ran to its end before the keyboard was first looked at.
    const auto firstPeek = std::find_if(vga.log.begin(), vga.log.end(),
                                        [](const Access& a) { return a.kind == Access::Kind::keyboardPeek; });
    const auto drawn = std::count_if(vga.log.begin(), firstPeek, [](const Access& a) {
        return a.kind == Access::Kind::poke && a.address.segment == 0xA000;
    });
    EXPECT_EQ(drawn, 640 * 480);
}

// A Sound Blaster at 0x220 whose DSP answers reset (0xAA) and the
// identification command E0h (the complement of the test byte); no OPL2.
// Then a scripted FM driver: DOS gives it a block, initialise answers
// `initialiseAnswer`, function 1 hands over the status byte, play sets it to
// 0xFF and stop to 0, as the driver's own code does.
struct MusicRun : ::testing::Test {
    static constexpr uint16_t dspBase = 0x220;
    static constexpr uint16_t driverSegment = 0x7001;

    MusicRun() : vga(ScriptedCard::et4000()), bind(vga) {
        loader::startProgram();
        auto vgaIn = vga.onIn;
        auto vgaOut = vga.onOut;
        vga.onIn = [this, vgaIn](uint16_t port) -> uint8_t {
            if (port < dspBase || port > dspBase + 0x0F) return vgaIn(port);
            switch (port - dspBase) {
                case 0x0E: return dspOutput.empty() ? 0x7F : 0xFF;
                case 0x0C: return 0x7F;
                case 0x0A: {
                    if (dspOutput.empty()) return 0xFF;
                    const uint8_t v = dspOutput.front();
                    dspOutput.erase(dspOutput.begin());
                    return v;
                }
                default: return 0xFF;
            }
        };
        vga.onOut = [this, vgaOut](uint16_t port, uint8_t value) {
            if (port < dspBase || port > dspBase + 0x0F) return vgaOut(port, value);
            if (port == dspBase + 0x06 && value == 0) dspOutput = {0xAA};
            if (port == dspBase + 0x0C) {
                if (identifyNext) dspOutput.push_back(static_cast<uint8_t>(~value));
                identifyNext = !identifyNext && value == 0xE0;
            }
        };
        vga.onDos = [](platform::Registers& r) {
            if ((r.ax >> 8) == 0x48) {
                r.ax = driverSegment;
                r.flags = static_cast<uint16_t>(r.flags & ~platform::flagCarry);
            }
        };
        vga.onFarCall = [this](platform::FarPtr, platform::Registers& r) {
            const auto f = static_cast<int16_t>(r.bx);
            if (f == -1) r.ax = initialiseAnswer;
            if (f == 1) {
                status = platform::FarPtr{r.ax, r.dx};
                r.ax = 0;
                r.dx = 0;
            }
            if (f == 6) *vga.hostByte(status) = 0xFF;
            if (f == 7) *vga.hostByte(status) = 0x00;
        };
    }

    std::vector<std::string> afterReveal() const {
        const std::vector<std::string> m = milestones(vga);
        const auto reveal = std::find(m.begin(), m.end(), "reveal");
        return std::vector<std::string>(reveal == m.end() ? m.end() : reveal + 1, m.end());
    }

    ScriptedVga vga;
    platform::ScopedBinding bind;
    std::vector<uint8_t> dspOutput;
    bool identifyNext = false;
    uint16_t initialiseAnswer = 1;
    platform::FarPtr status{0, 0};
};

// The song's end is seen after the pass's colour step and restarts the song
// (reset, clock, instruments, play) before the next look at the keyboard;
// at the end the song stops before the driver is removed.
TEST_F(MusicRun, SongEndRestartsItAfterTheColourStepOfThatPass) {
    int peeks = 0;
    vga.onKeyboardPeek = [&]() -> uint16_t {
        ++peeks;
        // The driver's timer interrupt writes 0 when the song ends.
        if (peeks == 2) *vga.hostByte(status) = 0x00;
        return peeks > 3 ? 1 : 0;
    };
    EXPECT_EQ(loader::runLoader(), 0);
    const std::vector<std::string> m = milestones(vga);
    const std::vector<std::string> start = {
        "int10 ax=4f00", "int10 ax=002e", "vec 09 0700:0", "int10 ax=1012", "int21 ax=4800", "fm -3", "fm -1",
        "fm 1",          "fm 8",          "fm 4",          "fm 2",          "fm 6",          "reveal"};
    ASSERT_GE(m.size(), start.size());
    EXPECT_EQ(std::vector<std::string>(m.begin(), m.begin() + static_cast<long>(start.size())), start);
    EXPECT_EQ(afterReveal(), (std::vector<std::string>{"peek", "cycle", "peek", "cycle", "fm 8", "fm 4", "fm 2", "fm 6",
                                                       "peek", "cycle", "peek", "fade", "fm 7", "fm -2", "fm 1",
                                                       "int10 ax=0003", "int10 ax=0003", "slide", "vec 09 0000:0"}));
    EXPECT_EQ(loader::loaderState.noMusic, 0);
}

// A driver that does not find its chip turns the music off: after the
// failed start no driver function is called again, whatever the status
// byte says, and the show runs as without a card.
TEST_F(MusicRun, DriverThatDoesNotStartIsNeverCalledAgain) {
    initialiseAnswer = 0;
    int peeks = 0;
    vga.onKeyboardPeek = [&]() -> uint16_t { return ++peeks > 3 ? 1 : 0; };
    EXPECT_EQ(loader::runLoader(), 0);
    EXPECT_EQ(vga.texts({Access::Kind::farCall}).size(), 2u);
    EXPECT_EQ(afterReveal(),
              (std::vector<std::string>{"peek", "cycle", "peek", "cycle", "peek", "cycle", "peek", "fade",
                                        "int10 ax=0003", "int10 ax=0003", "slide", "vec 09 0000:0"}));
    EXPECT_EQ(loader::loaderState.noMusic, 1);
}

}  // namespace
