// SPDX-License-Identifier: MIT
// The probe's port sequences against scripted cards: which ports it visits,
// what it answers and where it leaves basePort.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "program/sound/sound_blaster_probe.h"
#include "program/sound/sound_state.h"
#include "tests/support/scripted_platform.h"

namespace {

using testing_support::Access;
using testing_support::ScriptedPlatform;

// A card on the scripted bus: a DSP that answers reset and E0h, and an OPL2
// whose timer 1 fires at once when started. Everything else reads 0xFF.
struct ScriptedCard {
    uint16_t base = 0;
    bool dsp = false;
    bool opl = false;
    // Sends the test byte back as it came: 0xC6 is answered with 0xC6 instead of its complement
    // 0x39, so the reset succeeds and only the identification fails.
    bool wrongIdentification = false;
    bool oplFlagsStuck = false;  // status shows flags even after a reset

    // DSP state
    bool inReset = false;
    // Bytes the DSP has ready. Whether this queue is empty decides what offset 0x0E shows, so the
    // status and the data port cannot disagree.
    std::vector<uint8_t> output;
    // Set by command 0xE0 and cleared by the next byte written, which is taken as the operand
    // whatever its value.
    bool expectIdentifyByte = false;
    // OPL state
    uint8_t oplIndex = 0;
    // Bits 7-5 are clear here, the idle state the FM test waits for. A started timer changes it to
    // 0xC6, with bits 7 and 6 set.
    uint8_t status = 0x06;

    // The window is 16 ports, 0x220 to 0x22F for base 0x220, so cards at 0x240 and 0x250 share no
    // port. Callers check this before in() or out(), because the offset taken there would wrap for
    // a port below the base.
    bool decodes(uint16_t port) const { return port >= base && port <= base + 0x0F; }

    uint8_t in(uint16_t port) {
        uint16_t off = static_cast<uint16_t>(port - base);
        // Bit 7 is the "byte waiting" flag: 0x7F with the queue empty, 0xFF otherwise.
        if (dsp && off == 0x0E) return output.empty() ? 0x7F : 0xFF;
        if (dsp && off == 0x0A) {
            if (output.empty()) return 0xFF;
            uint8_t v = output.front();
            // Each byte is handed out once. When the last one goes, offset 0x0E falls back to
            // 0x7F.
            output.erase(output.begin());
            return v;
        }
        // On this port bit 7 means busy, so the DSP accepts no command while it is held in reset.
        if (dsp && off == 0x0C) return inReset ? 0xFF : 0x7F;
        if (opl && off == 0x08) return oplFlagsStuck ? 0xE6 : status;
        return 0xFF;
    }

    void out(uint16_t port, uint8_t value) {
        uint16_t off = static_cast<uint16_t>(port - base);
        if (dsp && off == 0x06) {
            if (value == 1) inReset = true;
            // Only a 0 that follows a 1 completes the reset. The queue is replaced, not extended,
            // so bytes left from an earlier exchange cannot come before the 0xAA.
            if (value == 0 && inReset) {
                inReset = false;
                output = {0xAA};
            }
        } else if (dsp && off == 0x0C) {
            if (expectIdentifyByte) {
                // The complement is computed as an int, and the cast cuts it back to one byte:
                // 0xC6 gives 0x39.
                output.push_back(static_cast<uint8_t>(wrongIdentification ? value : ~value));
                expectIdentifyByte = false;
            } else if (value == 0xE0) {
                expectIdentifyByte = true;
            }
        } else if (opl && off == 0x08) {
            oplIndex = value;
        } else if (opl && off == 0x09 && oplIndex == 0x04) {
            // Bit 7 is tested first, so 0x80 clears the flags whatever the other bits say. 0x60
            // has neither bit 7 nor bit 0 and leaves the status alone; 0x21 has bit 0 and raises
            // the flags at once.
            if (value & 0x80) status = 0x06;
            else if (value & 0x01) status = 0xC6;
        }
    }
};

struct ProbeCase {
    const char* name;
    std::vector<ScriptedCard> cards;
    std::vector<uint16_t> visited;  // base ports tested, in order
    // A sum of what was found: 4 for the DSP, 2 for the FM chip, 6 for both and 0 for no card.
    uint16_t result;
    uint16_t basePort;
};

// The fault flags stay off; wrongId() and stuckOpl() each switch on one of them.
ScriptedCard card(uint16_t base, bool dsp, bool opl) {
    ScriptedCard c;
    c.base = base;
    c.dsp = dsp;
    c.opl = opl;
    return c;
}

class ProbeOnScriptedCards : public ::testing::TestWithParam<ProbeCase> {};

// The base ports at which a DSP reset pulse started: one per card test.
std::vector<uint16_t> visitedPorts(const ScriptedPlatform& p) {
    std::vector<uint16_t> ports;
    for (const Access& a : p.log) {
        // The write of 0 that ends the pulse is left out, so one pulse gives one entry: a 1
        // written to 0x226 is listed as 0x220.
        if (a.kind == Access::Kind::out && (a.port & 0x0F) == 0x06 && a.value == 1) {
            ports.push_back(static_cast<uint16_t>(a.port - 0x06));
        }
    }
    return ports;
}

TEST_P(ProbeOnScriptedCards, VisitsPortsInOrderAndSettles) {
    const ProbeCase& c = GetParam();
    ScriptedPlatform p;
    // The parameter is const and the cards change state with each access, so the test runs on a
    // copy.
    std::vector<ScriptedCard> cards = c.cards;
    p.onIn = [&](uint16_t port) -> uint8_t {
        // The first card that decodes the port answers. A port no card decodes reads 0xFF, like an
        // empty bus.
        for (auto& k : cards)
            if (k.decodes(port)) return k.in(port);
        return 0xFF;
    };
    p.onOut = [&](uint16_t port, uint8_t value) {
        for (auto& k : cards)
            if (k.decodes(port)) k.out(port, value);
    };
    platform::ScopedBinding bind(p);
    // The sound state is global and outlives a case: the row before may have left basePort at
    // 0x240.
    sound::resetSoundState();

    EXPECT_EQ(sound::probeSoundBlaster(), c.result);
    EXPECT_EQ(sound::soundState.basePort, c.basePort);
    EXPECT_EQ(visitedPorts(p), c.visited);
}

ScriptedCard wrongId() {
    ScriptedCard c = card(0x220, true, true);
    c.wrongIdentification = true;
    return c;
}
// There is no DSP, and the status stays at 0xE6, whose bits 7-5 never clear. Neither test passes,
// so the search goes on through the whole list.
ScriptedCard stuckOpl() {
    ScriptedCard c = card(0x240, false, true);
    c.oplFlagsStuck = true;
    return c;
}

// 0x210 is tried last, which is why a search without a find leaves basePort there.
const std::vector<uint16_t> allPorts{0x220, 0x230, 0x240, 0x250, 0x260, 0x210};

// "none" and "full210" visit the same ports and end at the same basePort; only the result tells
// them apart. In "partialFirstWins" the FM-only card at 0x240 ends the search before the complete
// card at 0x250 is reached. The names become part of the test names, so they hold only letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Cards, ProbeOnScriptedCards,
                         ::testing::Values(ProbeCase{"none", {}, allPorts, 0, 0x210},
                                           ProbeCase{"full220", {card(0x220, true, true)}, {0x220}, 6, 0x220},
                                           ProbeCase{"full210", {card(0x210, true, true)}, allPorts, 6, 0x210},
                                           ProbeCase{"dspOnly", {card(0x220, true, false)}, {0x220}, 4, 0x220},
                                           ProbeCase{"fmOnly", {card(0x230, false, true)}, {0x220, 0x230}, 2, 0x230},
                                           ProbeCase{"partialFirstWins",
                                                     {card(0x240, false, true), card(0x250, true, true)},
                                                     {0x220, 0x230, 0x240},
                                                     2,
                                                     0x240},
                                           ProbeCase{"wrongIdentification", {wrongId()}, {0x220}, 2, 0x220},
                                           ProbeCase{"oplFlagsStuck", {stuckOpl()}, allPorts, 0, 0x210}),
                         [](const ::testing::TestParamInfo<ProbeCase>& info) { return std::string(info.param.name); });

// The FM test's exact register traffic on a working chip, with its delays.
TEST(ProbeSequence, FmTestWritesRegistersWithDelaysAndRestoresTimers) {
    ScriptedPlatform p;
    ScriptedCard k = card(0x220, false, true);
    p.onIn = [&](uint16_t port) -> uint8_t { return k.decodes(port) ? k.in(port) : 0xFF; };
    p.onOut = [&](uint16_t port, uint8_t value) {
        if (k.decodes(port)) k.out(port, value);
    };
    platform::ScopedBinding bind(p);
    sound::resetSoundState();
    ASSERT_EQ(sound::checkCardAt(), sound::cardHasFm);

    std::vector<std::string> fm;
    for (const Access& a : p.log) {
        bool oplPort = a.port == 0x228 || a.port == 0x229;
        // A delay entry keeps its passes in `port`, so it has to be picked by kind. Reads of the
        // DSP ports are dropped; they belong to the reset that failed before the FM test.
        if ((a.kind == Access::Kind::out && oplPort) || a.kind == Access::Kind::delay ||
            (a.kind == Access::Kind::in && a.port == 0x228))
            fm.push_back(a.text());
    }
    // Skip the DSP reset's own delay, which comes first.
    ASSERT_EQ(fm.front(), "delay 256");
    fm.erase(fm.begin());
    // One register write makes four log entries: the index, a short delay, the data and a longer
    // delay.
    auto w = [](const char* reg, const char* value) {
        return std::vector<std::string>{std::string("out 228 ") + reg, "delay 100", std::string("out 229 ") + value,
                                        "delay 600"};
    };
    std::vector<std::string> expected;
    for (auto part : {w("01", "00"), w("04", "60"), w("04", "80")})
        expected.insert(expected.end(), part.begin(), part.end());
    // A single read is enough here, as the write of 0x80 has already put the card's status back to
    // 0x06.
    expected.push_back("in 228 06");
    // The timer's count goes into register 2 before 0x21 starts it through register 4.
    for (auto part : {w("02", "ff"), w("04", "21")}) expected.insert(expected.end(), part.begin(), part.end());
    expected.push_back("in 228 c6");
    // The same two writes as before the timer ran: they stop it from being left with its flags
    // raised.
    for (auto part : {w("04", "60"), w("04", "80")}) expected.insert(expected.end(), part.begin(), part.end());
    EXPECT_EQ(fm, expected);
}

// Bounds of the waits: 512 status reads per DSP byte, 64 per OPL status test.
TEST(ProbeSequence, WaitsGiveUpAfterTheirReadCounts) {
    ScriptedPlatform p;
    // Port 0x22E never shows a waiting byte, while 0x80 elsewhere means busy on the DSP's write
    // port and a raised flag in the OPL status. One handler thus starves all three waits.
    p.onIn = [](uint16_t port) -> uint8_t { return port == 0x22E ? 0x00 : 0x80; };
    platform::ScopedBinding bind(p);
    sound::resetSoundState();
    uint8_t value = 0x55;
    EXPECT_FALSE(sound::readDsp(value));
    // A read that times out must leave the caller's variable as it was.
    EXPECT_EQ(value, 0x55);
    // The count covers all port accesses, so it also shows that the data port is not read after
    // the wait gives up.
    EXPECT_EQ(p.portTexts().size(), 512u);
    p.clear();
    EXPECT_FALSE(sound::writeDsp(0xE0));  // base + 0x0C reads 0x80: busy
    // A command byte sent in spite of the busy flag would make this 513.
    EXPECT_EQ(p.portTexts().size(), 512u);
    p.clear();
    EXPECT_FALSE(sound::waitOplStatus(0x00));  // base + 8 reads 0x80
    EXPECT_EQ(p.portTexts().size(), 64u);
    p.clear();
    // 0x9F and the 0x80 read both give 0x80 under the mask 0xE0, so the first read already
    // matches.
    EXPECT_TRUE(sound::waitOplStatus(0x9F));  // only bits 7-5 are compared
    EXPECT_EQ(p.portTexts().size(), 1u);
}

// A reset answered with other bytes first still succeeds within 32 attempts.
TEST(ProbeSequence, ResetTakesThirtyTwoAttempts) {
    // With 31 other bytes the 0xAA is the 32nd read and just in time; with 32 it would be the 33rd
    // and is never reached.
    for (int junk : {31, 32}) {
        ScriptedPlatform p;
        int dataReads = 0;
        p.onIn = [&](uint16_t port) -> uint8_t {
            if (port == 0x22E) return 0x80;
            if (port == 0x22A) return ++dataReads > junk ? 0xAA : 0x00;
            return 0xFF;
        };
        platform::ScopedBinding bind(p);
        sound::resetSoundState();
        EXPECT_EQ(sound::resetDsp(), junk < 32) << junk;
        // The attempts repeat only the reads: there is one reset pulse however many bytes come
        // first.
        EXPECT_EQ(p.texts({Access::Kind::out, Access::Kind::delay}),
                  (std::vector<std::string>{"out 226 01", "delay 256", "out 226 00"}));
    }
}

// A card whose DSP and OPL2 fail at a chosen step, for the early ends of the
// two tests. The OPL2 works unless told otherwise; the DSP has no 0x0E bit
// without a byte to give.
struct FaultyCard {
    bool resetAnswers = true;
    int acceptsBytes = 2;  // base + 0x0C reads busy once this many bytes were written
    bool identifies = true;
    bool oplFlagsStuck = false;
    bool timerFires = true;

    std::vector<uint8_t> pending;
    // Counts each byte sent to 0x22C, and a reset does not set it back.
    int written = 0;
    bool testByteNext = false;
    uint8_t oplIndex = 0;
    uint8_t status = 0x06;

    // The ports are fixed for base 0x220, where the sound state stands after resetSoundState().
    uint8_t in(uint16_t port) {
        switch (port) {
            case 0x22E: return pending.empty() ? 0x7F : 0xFF;
            case 0x22A: {
                if (pending.empty()) return 0xFF;
                uint8_t v = pending.front();
                pending.erase(pending.begin());
                return v;
            }
            case 0x22C: return written >= acceptsBytes ? 0xFF : 0x7F;
            case 0x228: return oplFlagsStuck ? 0xE6 : status;
            default: return 0xFF;
        }
    }
    void out(uint16_t port, uint8_t value) {
        if (port == 0x226 && value == 0 && resetAnswers) pending = {0xAA};
        if (port == 0x22C) {
            ++written;
            // The answer is decided by what the previous byte was, before the flag is renewed from
            // this one. In the other order 0xE0 would be answered itself, with 0x1F.
            if (testByteNext && identifies) pending.push_back(static_cast<uint8_t>(~value));
            testByteNext = value == 0xE0;
        }
        if (port == 0x228) oplIndex = value;
        if (port == 0x229 && oplIndex == 0x04) {
            if (value & 0x80) status = 0x06;
            else if ((value & 0x01) && timerFires) status = 0xC6;
        }
    }
};

struct EarlyEndCase {
    const char* name;
    FaultyCard card;
    uint16_t result;
    std::vector<std::string> dspWrites;  // bytes written to base + 0x0C
    size_t dspDataReads;                 // reads of base + 0x0A
    std::vector<std::string> oplWrites;  // "register=value"
    size_t oplStatusReads;
};

// Starts from a card that works and lets `change` break one thing. A lambda passed here must
// capture nothing, since the parameter is a plain function pointer.
FaultyCard faulty(void (*change)(FaultyCard&)) {
    FaultyCard c;
    change(c);
    return c;
}

const std::vector<std::string> fullOplTest{"01=00", "04=60", "04=80", "02=ff", "04=21", "04=60", "04=80"};

class CardTestEnds : public ::testing::TestWithParam<EarlyEndCase> {};

// Each test stops at its first failing step, and the FM test runs whatever
// the DSP test gave.
TEST_P(CardTestEnds, AtTheFirstFailingStep) {
    const EarlyEndCase& c = GetParam();
    FaultyCard card = c.card;
    ScriptedPlatform p;
    p.onIn = [&](uint16_t port) { return card.in(port); };
    p.onOut = [&](uint16_t port, uint8_t value) { card.out(port, value); };
    platform::ScopedBinding bind(p);
    sound::resetSoundState();
    EXPECT_EQ(sound::checkCardAt(), c.result);

    std::vector<std::string> dspWrites, oplWrites;
    size_t dspDataReads = 0, oplStatusReads = 0;
    char pair[16];
    // Runs by index because a data write has to look back at the index write two entries earlier.
    for (size_t i = 0; i < p.log.size(); ++i) {
        const Access& a = p.log[i];
        if (a.kind == Access::Kind::out && a.port == 0x22C) {
            std::snprintf(pair, sizeof pair, "%02x", a.value);
            dspWrites.push_back(pair);
        }
        if (a.kind == Access::Kind::in && a.port == 0x22A) ++dspDataReads;
        if (a.kind == Access::Kind::in && a.port == 0x228) ++oplStatusReads;
        if (a.kind == Access::Kind::out && a.port == 0x229) {
            // The position is unsigned, so i - 2 would wrap for the first two entries.
            ASSERT_GE(i, 2u);
            const Access& index = p.log[i - 2];  // index, delay, value
            ASSERT_EQ(index.port, 0x228);
            std::snprintf(pair, sizeof pair, "%02x=%02x", index.value, a.value);
            oplWrites.push_back(pair);
        }
    }
    EXPECT_EQ(dspWrites, c.dspWrites);
    EXPECT_EQ(dspDataReads, c.dspDataReads);
    EXPECT_EQ(oplWrites, c.oplWrites);
    EXPECT_EQ(oplStatusReads, c.oplStatusReads);
}

// A full DSP test reads two data bytes, 0xAA and 0x39; a row with 1 got only the reset's answer.
// The 65 status reads of "timerSilent" are one for the cleared flags and 64 waiting for the timer,
// while "oplFlagsStuck" spends its 64 on the first wait.
INSTANTIATE_TEST_SUITE_P(
    Steps, CardTestEnds,
    ::testing::Values(
        EarlyEndCase{"complete", FaultyCard{}, 6, {"e0", "c6"}, 2, fullOplTest, 2},
        // 32 attempts of 512 status reads each, and no byte to read.
        EarlyEndCase{"noResetAnswer", faulty([](FaultyCard& k) { k.resetAnswers = false; }), 2, {}, 0, fullOplTest, 2},
        EarlyEndCase{"busyForTheCommand", faulty([](FaultyCard& k) { k.acceptsBytes = 0; }), 2, {}, 1, fullOplTest, 2},
        EarlyEndCase{
            "busyForTheTestByte", faulty([](FaultyCard& k) { k.acceptsBytes = 1; }), 2, {"e0"}, 1, fullOplTest, 2},
        EarlyEndCase{"noIdentification",
                     faulty([](FaultyCard& k) { k.identifies = false; }),
                     2,
                     {"e0", "c6"},
                     1,
                     fullOplTest,
                     2},
        // Flags that do not clear: timer 1 is never started.
        EarlyEndCase{"oplFlagsStuck",
                     faulty([](FaultyCard& k) { k.oplFlagsStuck = true; }),
                     4,
                     {"e0", "c6"},
                     2,
                     {"01=00", "04=60", "04=80"},
                     64},
        // Timer 1 never fires: it is left running, the timers are not masked again.
        EarlyEndCase{"timerSilent",
                     faulty([](FaultyCard& k) { k.timerFires = false; }),
                     4,
                     {"e0", "c6"},
                     2,
                     {"01=00", "04=60", "04=80", "02=ff", "04=21"},
                     65}),
    [](const ::testing::TestParamInfo<EarlyEndCase>& info) { return std::string(info.param.name); });

}  // namespace
