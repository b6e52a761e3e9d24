// SPDX-License-Identifier: MIT
// The virtual Sound Blaster against hardware facts: the probe finds each card
// configuration on every CPU profile, the DSP answers its reset in real time,
// the OPL2 timers overflow at their 80 and 320 us steps, and the audio
// follows the register writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "machine/binding/machine_binding.h"
#include "machine/machine.h"
#include "machine/opl2/opl2.h"
#include "machine/sound/sound_blaster.h"
#include "program/sound/sound_blaster_probe.h"
#include "program/sound/sound_state.h"

namespace {

using machine::Machine;
using machine::MachineConfig;
using machine::Nanoseconds;
using machine::nsPerMicrosecond;
using machine::nsPerMillisecond;
using machine::nsPerSecond;

MachineConfig withSound(bool present, uint16_t base, bool dsp, bool opl, bool wrongId = false) {
    MachineConfig c;
    c.sound.present = present;
    c.sound.basePort = base;
    c.sound.dsp = dsp;
    c.sound.opl = opl;
    c.sound.dspWrongIdentification = wrongId;
    return c;
}

// Moves the clock on to `time` (never back).
void spendUntil(Machine& m, Nanoseconds time) {
    if (time > m.now()) m.spend(time - m.now());
}

// --- The probe on the machine -------------------------------------------------

struct CardCase {
    const char* name;
    MachineConfig config;
    uint16_t result;
    uint16_t basePort;
};

const CardCase cardCases[] = {
    {"none", withSound(false, 0x220, true, true), 0, 0x210},
    {"full220", withSound(true, 0x220, true, true), 6, 0x220},
    {"full210", withSound(true, 0x210, true, true), 6, 0x210},
    {"dspOnly240", withSound(true, 0x240, true, false), 4, 0x240},
    {"fmOnly260", withSound(true, 0x260, false, true), 2, 0x260},
    {"wrongId230", withSound(true, 0x230, true, true, true), 2, 0x230},
    {"cardWithNeither250", withSound(true, 0x250, false, false), 0, 0x210},
};

class ProbeOnMachine : public ::testing::TestWithParam<std::tuple<CardCase, const char*>> {};

TEST_P(ProbeOnMachine, FindsTheCardOnEveryProfile) {
    const auto& [card, profile] = GetParam();
    MachineConfig config = card.config;
    config.cpu = machine::cpuProfileByName(profile);
    ASSERT_NE(config.cpu, nullptr);
    // The probe sees the same card whether or not anyone takes its audio.
    for (bool audioWanted : {true, false}) {
        Machine m(config);
        m.soundBlaster().setAudioWanted(audioWanted);
        platform::MachineBackend backend(m);
        platform::ScopedBinding bind(backend);
        sound::resetSoundState();
        EXPECT_EQ(sound::probeSoundBlaster(), card.result) << audioWanted;
        EXPECT_EQ(sound::soundState.basePort, card.basePort) << audioWanted;
        // A card that passed the FM test is left with its timers masked and flags clear.
        if (card.result & sound::cardHasFm) { EXPECT_EQ(m.in(static_cast<uint16_t>(card.basePort + 8)), 0x06) << audioWanted; }
    }
}

INSTANTIATE_TEST_SUITE_P(Cards, ProbeOnMachine,
                         ::testing::Combine(::testing::ValuesIn(cardCases), ::testing::Values("386", "486", "pentium")),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param);
                         });

// --- DSP ----------------------------------------------------------------------------

struct DspTest : ::testing::Test {
    Machine m{withSound(true, 0x220, true, true)};
    static constexpr uint16_t reset = 0x226, data = 0x22A, write = 0x22C, readStatus = 0x22E;

    void command(uint8_t value) {
        while (m.in(write)&0x80) {}
        m.out(write, value);
    }
    uint8_t answer() {
        for (int i = 0; i < 1000; ++i)
            if (m.in(readStatus)&0x80) return m.in(data);
        ADD_FAILURE() << "no DSP answer";
        return 0;
    }
    void resetCard() {
        m.out(reset, 1);
        m.spend(3 * nsPerMicrosecond);
        m.out(reset, 0);
        ASSERT_EQ(answer(), 0xAA);
    }
};

TEST_F(DspTest, ResetAnswersAfterItsDelayAndIsBusyUntilThen) {
    m.out(reset, 1);
    EXPECT_TRUE(m.in(write)&0x80);  // held in reset: busy
    m.spend(10 * nsPerMicrosecond);
    m.out(reset, 0);
    const Nanoseconds released = m.now();
    Nanoseconds seen = 0;
    while (m.now() < released + nsPerMillisecond) {
        bool busy = m.in(write)&0x80;
        if (m.in(readStatus)&0x80) {
            seen = m.now();
            EXPECT_FALSE(busy && m.in(write)&0x80);
            break;
        }
        EXPECT_TRUE(busy);
    }
    ASSERT_NE(seen, 0u);
    // A real DSP needs some microseconds, up to about 100.
    EXPECT_GE(seen - released, 20 * nsPerMicrosecond);
    EXPECT_LE(seen - released, 100 * nsPerMicrosecond);
    EXPECT_EQ(m.in(data), 0xAA);
    EXPECT_FALSE(m.in(readStatus)&0x80);
}

TEST_F(DspTest, ResetHeldLongDoesNotAnswerUntilReleased) {
    m.out(reset, 1);
    m.spend(nsPerMillisecond);
    EXPECT_FALSE(m.in(readStatus)&0x80);
    m.out(reset, 1);  // still held
    m.spend(nsPerMillisecond);
    EXPECT_FALSE(m.in(readStatus)&0x80);
}

TEST_F(DspTest, IdentificationVersionAndTestRegister) {
    resetCard();
    for (uint8_t probe : {0xC6, 0x5A, 0x00}) {
        command(0xE0);
        command(probe);
        EXPECT_EQ(answer(), static_cast<uint8_t>(~probe));
    }
    command(0xE1);
    EXPECT_EQ(answer(), 2);
    EXPECT_EQ(answer(), 1);
    command(0xE4);
    command(0xE1);  // a data byte, not the version command
    command(0xE8);
    EXPECT_EQ(answer(), 0xE1);
    EXPECT_FALSE(m.in(readStatus)&0x80);
}

TEST(DspWrongIdentification, AnswersSomethingElse) {
    Machine m(withSound(true, 0x220, true, true, true));
    platform::MachineBackend backend(m);
    platform::ScopedBinding bind(backend);
    sound::resetSoundState();
    ASSERT_TRUE(sound::resetDsp());
    ASSERT_TRUE(sound::writeDsp(0xE0));
    ASSERT_TRUE(sound::writeDsp(0xC6));
    uint8_t value = 0;
    ASSERT_TRUE(sound::readDsp(value));
    EXPECT_NE(value, 0x39);
}

// --- OPL2 timers ---------------------------------------------------------------------

struct OplTest : ::testing::Test {
    Machine m{withSound(true, 0x220, true, true)};
    static constexpr uint16_t index = 0x228, dataPort = 0x229;
    void reg(uint8_t r, uint8_t v) {
        m.out(index, r);
        m.out(dataPort, v);
    }
    // Status as read at `time` (the read's own bus cycle ends there).
    uint8_t statusAt(Nanoseconds time) {
        spendUntil(m, time - m.cpu().portAccessNs);
        return m.in(index);
    }
};

TEST_F(OplTest, Timer1OverflowsAfterItsStepsAndOnlyWhenUnmasked) {
    EXPECT_EQ(m.in(index), 0x06);
    EXPECT_EQ(m.in(0x388), 0x06);  // the same chip at the AdLib's port
    EXPECT_EQ(m.in(dataPort), 0xFF);
    struct Case {
        uint8_t preset;
        Nanoseconds overflow;
    };
    for (Case c : {Case{0xFF, 80 * nsPerMicrosecond}, Case{0xF6, 800 * nsPerMicrosecond},
                   Case{0x00, 20480 * nsPerMicrosecond}}) {
        reg(0x04, 0x60);
        reg(0x04, 0x80);
        reg(0x02, c.preset);
        reg(0x04, 0x21);
        const Nanoseconds started = m.now();
        EXPECT_EQ(statusAt(started + c.overflow - 1), 0x06) << int(c.preset);
        EXPECT_EQ(statusAt(started + c.overflow), 0xC6) << int(c.preset);
    }
    // Masked: the overflow sets no flag.
    reg(0x04, 0x60);
    reg(0x04, 0x80);
    reg(0x02, 0xFF);
    reg(0x04, 0x41);
    EXPECT_EQ(statusAt(m.now() + nsPerMillisecond), 0x06);
}

TEST_F(OplTest, Timer2CountsIn320MicrosecondSteps) {
    reg(0x03, 0xFE);
    reg(0x04, 0x42);  // timer 1 masked, timer 2 started
    const Nanoseconds started = m.now();
    EXPECT_EQ(statusAt(started + 640 * nsPerMicrosecond - 1), 0x06);
    EXPECT_EQ(statusAt(started + 640 * nsPerMicrosecond), 0xA6);
}

TEST_F(OplTest, ResetClearsFlagsWhileTheTimerRunsOn) {
    reg(0x02, 0xFF);
    reg(0x04, 0x01);
    const Nanoseconds started = m.now();
    EXPECT_EQ(statusAt(started + 100 * nsPerMicrosecond), 0xC6);
    reg(0x04, 0x80);  // flags reset; the other bits are ignored, the timer keeps running
    EXPECT_EQ(m.in(index), 0x06);
    // The next overflow, at the second 80 us step from the start, flags again.
    EXPECT_EQ(statusAt(started + 160 * nsPerMicrosecond - 1), 0x06);
    EXPECT_EQ(statusAt(started + 160 * nsPerMicrosecond), 0xC6);
    // Masking clears the flag; stopping without a reset keeps a flag.
    reg(0x04, 0x40);
    EXPECT_EQ(m.in(index), 0x06);
    reg(0x04, 0x01);
    EXPECT_EQ(statusAt(m.now() + 100 * nsPerMicrosecond), 0xC6);
    reg(0x04, 0x00);
    EXPECT_EQ(statusAt(m.now() + nsPerMillisecond), 0xC6);
}

// --- Audio ---------------------------------------------------------------------------

// A sustained note on channel 0, sine on both operators unless told otherwise.
void keyOn(Machine& m, uint8_t waveform = 0) {
    auto reg = [&](uint8_t r, uint8_t v) {
        m.out(0x228, r);
        m.out(0x229, v);
    };
    reg(0x20, 0x21);
    reg(0x23, 0x21);
    reg(0x40, 0x10);
    reg(0x43, 0x00);
    reg(0x60, 0xF4);
    reg(0x63, 0xF4);
    reg(0x80, 0x22);
    reg(0x83, 0x22);
    reg(0xE0, waveform);
    reg(0xE3, waveform);
    reg(0xC0, 0x01);
    reg(0xA0, 0x44);  // A4: F-number 580, block 4
    reg(0xB0, 0x32);
}

double rms(const std::vector<int16_t>& samples, size_t from = 0) {
    double sum = 0;
    for (size_t i = from; i < samples.size(); ++i) sum += double(samples[i]) * samples[i];
    return samples.size() > from ? std::sqrt(sum / double(samples.size() - from)) : 0.0;
}

TEST(SoundBlasterAudio, DrainGivesEverySampleSinceTheLastDrain) {
    for (bool present : {true, false}) {
        Machine m(withSound(present, 0x220, true, true));
        std::vector<int16_t> out;
        m.soundBlaster().drainAudio(out);
        const size_t first = out.size();
        EXPECT_EQ(first, machine::Opl2::sampleAt(m.now()));
        m.spend(nsPerSecond);
        m.soundBlaster().drainAudio(out);
        EXPECT_EQ(out.size(), machine::Opl2::sampleAt(m.now()));
        EXPECT_NEAR(double(out.size() - first), machine::SoundBlaster::sampleRateHz, 1.0);
        EXPECT_EQ(rms(out), 0.0) << present;  // no note: silence either way
    }
}

TEST(SoundBlasterAudio, KeyOnSoundsFromItsSampleOnWithoutACardSilence) {
    for (auto config : {withSound(true, 0x220, true, true), withSound(true, 0x220, true, false),
                        withSound(false, 0x220, true, true)}) {
        Machine m(config);
        m.spend(10 * nsPerMillisecond);
        keyOn(m);
        const uint64_t keyOnSample = machine::Opl2::sampleAt(m.now());
        m.spend(200 * nsPerMillisecond);
        std::vector<int16_t> out;
        m.soundBlaster().drainAudio(out);
        ASSERT_EQ(out.size(), machine::Opl2::sampleAt(m.now()));
        EXPECT_EQ(rms(std::vector<int16_t>(out.begin(), out.begin() + static_cast<long>(keyOnSample) - 10)), 0.0);
        if (config.sound.present && config.sound.opl) {
            EXPECT_GT(rms(out, keyOnSample), 500.0);
        } else {
            EXPECT_EQ(rms(out), 0.0);
        }
    }
}

// An OPL2 plays sine on every operator while register 0x01 bit 5 is clear,
// whatever the waveform registers hold.
TEST(SoundBlasterAudio, WaveformRegistersTakeEffectOnlyWithWse) {
    auto render = [](uint8_t waveform, uint8_t reg01) {
        Machine m(withSound(true, 0x220, true, true));
        m.out(0x228, 0x01);
        m.out(0x229, reg01);
        keyOn(m, waveform);
        m.spend(100 * nsPerMillisecond);
        std::vector<int16_t> out;
        m.soundBlaster().drainAudio(out);
        return out;
    };
    const std::vector<int16_t> sine = render(0, 0x00);
    ASSERT_GT(rms(sine), 500.0);
    EXPECT_EQ(render(1, 0x00), sine);
    EXPECT_NE(render(1, 0x20), sine);
    EXPECT_EQ(render(0, 0x20), sine);
}

// --- Audio nobody takes ------------------------------------------------------------

void oplWrite(Machine& m, uint8_t r, uint8_t v) {
    m.out(0x228, r);
    m.out(0x229, v);
}

// Timers started, overflowing, masked, reset and reloaded among notes and a
// waveform gate change: every status read and every register read back is the
// same with audio wanted and without.
TEST(SoundBlasterAudioNotWanted, PortsStatusAndTimersAnswerAsWithAudio) {
    struct Step {
        uint8_t reg, value;
        Nanoseconds waitNs;
    };
    const Step steps[] = {
        {0x02, 0xFF, 0},
        {0x04, 0x01, 150 * nsPerMicrosecond},
        {0x20, 0x21, 0},
        {0xA0, 0x44, 0},
        {0xB0, 0x32, 90 * nsPerMicrosecond},
        {0x04, 0x80, 0},
        {0x03, 0xFE, 0},
        {0x04, 0x42, 700 * nsPerMicrosecond},
        {0x01, 0x20, 0},
        {0xE0, 0x01, 0},
        {0x04, 0x40, 30 * nsPerMicrosecond},
        {0x02, 0xF0, 0},
        {0x04, 0x01, 2 * nsPerMillisecond},
        {0x01, 0x00, 0},
        {0xB0, 0x12, 0},
        {0x04, 0x00, 500 * nsPerMicrosecond},
    };
    auto run = [&](bool audioWanted) {
        Machine m(withSound(true, 0x220, true, true));
        m.soundBlaster().setAudioWanted(audioWanted);
        std::vector<uint8_t> reads;
        std::vector<int16_t> audio;
        for (const Step& s : steps) {
            oplWrite(m, s.reg, s.value);
            const Nanoseconds until = m.now() + s.waitNs;
            do {
                reads.push_back(m.in(0x228));
                reads.push_back(m.in(0x388));
                m.spend(13 * nsPerMicrosecond);
            } while (m.now() < until);
            m.soundBlaster().drainAudio(audio);
        }
        for (int r = 0; r < 256; ++r) reads.push_back(m.soundBlaster().opl()->peekRegister(static_cast<uint8_t>(r)));
        return reads;
    };
    const std::vector<uint8_t> heard = run(true);
    EXPECT_NE(std::find(heard.begin(), heard.end(), 0xC6), heard.end());  // timer 1 flagged on the way
    EXPECT_NE(std::find(heard.begin(), heard.end(), 0xA6), heard.end());  // and timer 2
    EXPECT_EQ(run(false), heard);
}

TEST(SoundBlasterAudioNotWanted, DrainsNothingAndQueuesNoWrites) {
    for (bool opl : {true, false}) {
        Machine m(withSound(true, 0x220, true, opl));
        m.soundBlaster().setAudioWanted(false);
        keyOn(m);
        std::vector<int16_t> out;
        for (int i = 0; i < 5000; ++i) {
            oplWrite(m, 0xA0, static_cast<uint8_t>(i));  // a new value each time: each one would be queued
            if (i % 500 == 0) m.soundBlaster().drainAudio(out);
            if (opl) { EXPECT_EQ(m.soundBlaster().opl()->queuedWrites(), 0u); }
        }
        m.spend(nsPerSecond);
        m.soundBlaster().drainAudio(out);
        EXPECT_TRUE(out.empty()) << opl;
    }
    // The same writes with audio wanted do wait for the render.
    Machine heard(withSound(true, 0x220, true, true));
    keyOn(heard);
    EXPECT_GT(heard.soundBlaster().opl()->queuedWrites(), 0u);
}

// Audio wanted again picks up at the present with the chip's registers as
// they are: a note keyed while nobody listened sounds, with the waveform the
// gate allows, as on a chip that was heard all along.
TEST(SoundBlasterAudioNotWanted, WantedAgainSoundsFromThePresent) {
    auto lastTenthRms = [](const std::vector<int16_t>& out) {
        return rms(out, out.size() - static_cast<size_t>(machine::SoundBlaster::sampleRateHz / 10));
    };
    double level[2] = {0, 0};
    for (uint8_t waveform : {0, 1}) {
        Machine always(withSound(true, 0x220, true, true));
        Machine back(withSound(true, 0x220, true, true));
        back.soundBlaster().setAudioWanted(false);
        for (Machine* m : {&always, &back}) {
            oplWrite(*m, 0x01, 0x20);
            m->spend(10 * nsPerMillisecond);
            keyOn(*m, waveform);
            m->spend(100 * nsPerMillisecond);
        }
        std::vector<int16_t> a, b;
        always.soundBlaster().drainAudio(a);
        back.soundBlaster().drainAudio(b);
        EXPECT_TRUE(b.empty());
        const Nanoseconds wantedAgain = back.now();
        back.soundBlaster().setAudioWanted(true);
        always.spend(300 * nsPerMillisecond);
        back.spend(300 * nsPerMillisecond);
        always.soundBlaster().drainAudio(a);
        back.soundBlaster().drainAudio(b);
        EXPECT_EQ(b.size(), machine::Opl2::sampleAt(back.now()) - machine::Opl2::sampleAt(wantedAgain));
        level[waveform] = lastTenthRms(a);
        ASSERT_GT(level[waveform], 500.0);
        EXPECT_NEAR(lastTenthRms(b), level[waveform], level[waveform] * 0.03) << int(waveform);
    }
    EXPECT_GT(std::fabs(level[0] - level[1]), 0.1 * level[0]);  // the two waveforms are told apart
}

}  // namespace
