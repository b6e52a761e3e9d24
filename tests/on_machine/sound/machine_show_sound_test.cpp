// SPDX-License-Identifier: MIT
// The song and the driver's hooks in the show on the machine: the music plays
// on through the fade after Escape and is silent before text mode is set;
// the driver's keyboard handler above the keyboard guard passes every key on
// to it; vectors 8 and 9 are as before once it is all over.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/frontend/session.h"
#include "machine/binding/components.h"
#include "machine/binding/machine_binding.h"
#include "machine/keyboard/keyboard.h"
#include "machine/machine.h"
#include "machine/opl2/opl2.h"
#include "machine/sound/sound_blaster.h"
#include "machine/vga/vga.h"
#include "program/loader/keyboard_guard.h"
#include "program/loader/loader_state.h"
#include "program/sound/fm_driver_link.h"
#include "program/sound/music_control.h"
#include "program/sound/sound_blaster_probe.h"
#include "program/sound/sound_state.h"
#include "tests/machine/keyboard/key_steps.h"
#include "tests/support/run_bound.h"

namespace {

using machine::Nanoseconds;

bool same(platform::FarPtr a, platform::FarPtr b) { return a.offset == b.offset && a.segment == b.segment; }

double rms(const std::vector<int16_t>& s, size_t from, size_t to) {
    double sum = 0;
    for (size_t i = from; i < to; ++i) sum += double(s[i]) * s[i];
    return to > from ? std::sqrt(sum / double(to - from)) : 0.0;
}

// The RMS left after the straight line that best fits the window: what sounds
// in it, without a slow slide of the level.
double rmsAboutLine(const std::vector<int16_t>& s, size_t from, size_t to) {
    const double n = double(to - from);
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (size_t i = from; i < to; ++i) {
        const double x = double(i - from), y = s[i];
        sx += x;
        sy += y;
        sxx += x * x;
        sxy += x * y;
    }
    const double slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
    const double offset = (sy - slope * sx) / n;
    double sum = 0;
    for (size_t i = from; i < to; ++i) {
        const double e = s[i] - (offset + slope * double(i - from));
        sum += e * e;
    }
    return std::sqrt(sum / n);
}

// The time of the first trace line that contains `what`.
bool firstTraceTime(std::FILE* trace, const char* what, Nanoseconds& at) {
    std::rewind(trace);
    char line[256];
    while (std::fgets(line, sizeof line, trace)) {
        if (!std::strstr(line, what)) continue;
        double seconds = 0;
        if (std::sscanf(line, "%lf", &seconds) != 1) return false;
        at = machine::secondsToNs(seconds);
        return true;
    }
    return false;
}

// What one vertical retrace ended: the samples since the one before, and
// whether the screen was in a graphics mode.
struct Frame {
    Nanoseconds at;
    size_t firstSample, endSample;
    bool graphics;
};

TEST(ShowSound, EscapeLetsTheSongPlayThroughTheFadeAndSilencesItBeforeTextMode) {
    frontend::Session session(machine::MachineConfig{});
    machine::Machine& m = session.machine();
    const platform::FarPtr vector8 = m.vector(8), vector9 = m.vector(9);
    std::FILE* trace = std::tmpfile();
    ASSERT_NE(trace, nullptr);
    m.trace().attach(trace);

    const Nanoseconds escapeAt = 4 * machine::nsPerSecond;
    std::vector<int16_t> audio;
    std::vector<Frame> frames;
    bool hookedDuringShow = false;
    m.onRetrace = [&] {
        const size_t first = audio.size();
        m.soundBlaster().drainAudio(audio);
        frames.push_back({m.now(), first, audio.size(), m.vga().isGraphicsMode()});
        if (m.now() > escapeAt - machine::nsPerSecond && m.now() < escapeAt) {
            // Both of the driver's handlers are in while the show runs.
            hookedDuringShow = m.vector(8).segment == sound::soundState.driverEntry.segment &&
                               m.vector(9).segment == sound::soundState.driverEntry.segment;
        }
    };
    m.keyboard().schedule({{escapeAt, machine::keyEscape, true},
                           {escapeAt + 100 * machine::nsPerMillisecond, machine::keyEscape, false}});
    session.stopAt(escapeAt + testbound::afterEscape);
    const frontend::SessionResult result = session.run();
    m.trace().attach(nullptr);
    m.soundBlaster().drainAudio(audio);

    ASSERT_EQ(result.end, frontend::SessionResult::End::exited) << result.fault;
    EXPECT_EQ(result.exitStatus, 0);
    // Every sample since power-on has been drained: index = sample number.
    ASSERT_EQ(audio.size(), machine::Opl2::sampleAt(m.now()));
    EXPECT_TRUE(hookedDuringShow);
    EXPECT_TRUE(same(m.vector(8), vector8));
    EXPECT_TRUE(same(m.vector(9), vector9));

    Nanoseconds stopAt = 0, textModeAt = 0;
    ASSERT_TRUE(firstTraceTime(trace, "bx=0007", stopAt));
    ASSERT_TRUE(firstTraceTime(trace, "int10 ax=0003", textModeAt));
    std::fclose(trace);
    ASSERT_GT(textModeAt, stopAt);

    // The fade: the graphics frames from one show-loop pass after the key on.
    std::vector<Frame> fade;
    for (const Frame& f : frames)
        if (f.graphics && f.at > escapeAt + 40 * machine::nsPerMillisecond) fade.push_back(f);
    ASSERT_GE(fade.size(), 120u) << "the fade takes 130 retraces";
    ASSERT_LT(fade.back().at, textModeAt);
    // Heard all through it, ten frames at a time, up to its last frame.
    constexpr size_t group = 10;
    for (size_t g = 0; g + group <= fade.size(); g += group / 2) {
        EXPECT_GT(rms(audio, fade[g].firstSample, fade[g + group - 1].endSample), 200.0)
            << "fade frames " << g << " to " << g + group - 1;
    }
    EXPECT_GT(rms(audio, fade[fade.size() - group].firstSample, fade.back().endSample), 200.0);

    // From the moment text mode is set, nothing but the chip's idle output;
    // the line out's coupling capacitor settles to it in a slow slide from
    // the music's level (a fraction of a second, far below hearing), which a
    // line through each 10 ms window takes away.
    const size_t textModeSample = machine::Opl2::sampleAt(textModeAt);
    const size_t window = machine::SoundBlaster::sampleRateHz / 100;
    for (size_t from = textModeSample; from + window <= audio.size(); from += window) {
        ASSERT_LT(rmsAboutLine(audio, from, from + window), 20.0)
            << "at " << machine::nsToSeconds(textModeAt) + double(from - textModeSample) / window / 100 << " s";
    }
}

TEST(ShowSound, DriverKeyboardHandlerAboveTheGuardPassesEveryKeyToIt) {
    machine::Machine m;
    platform::installComponents(m);
    platform::MachineBackend backend(m);
    platform::ScopedBinding bind(backend);
    sound::resetSoundState();
    loader::resetLoaderState();
    const platform::FarPtr bios9 = m.vector(9), bios8 = m.vector(8);

    loader::hookKeyboard();
    const platform::FarPtr guard = m.vector(9);
    ASSERT_EQ(sound::probeSoundBlaster(), sound::cardHasDsp + sound::cardHasFm);
    sound::soundState.driverEntry = sound::loadFmDriver();
    ASSERT_EQ(sound::startFmDriver(), 1);
    sound::startSong();
    ASSERT_EQ(m.vector(9).segment, sound::soundState.driverEntry.segment);
    ASSERT_FALSE(same(m.vector(9), guard));

    using keytest::down;
    using keytest::up;
    // Through the driver's handler, then the guard: Escape alone reaches the
    // BIOS, and every other byte is acknowledged by the guard, so the keys
    // after it still arrive.
    keytest::type(m, {{machine::keyA},
                      {machine::keyEscape},
                      down(machine::keyLeftShift),
                      {machine::keyB},
                      up(machine::keyLeftShift),
                      {machine::keyEscape},
                      {machine::keyEnter}});
    EXPECT_EQ(keytest::queued(m), (std::vector<uint16_t>{0x011B, 0x011B}));
    EXPECT_NE(sound::songFinished(), 0) << "the song plays on while keys come in";

    sound::stopSong();
    sound::stopFmDriver();
    EXPECT_TRUE(same(m.vector(9), guard));
    EXPECT_TRUE(same(m.vector(8), bios8));
    keytest::type(m, {{machine::keyX}, {machine::keyEscape}});
    EXPECT_EQ(keytest::queued(m).size(), 3u) << "the guard alone: Escape only";

    loader::unhookKeyboard();
    EXPECT_TRUE(same(m.vector(9), bios9));
    keytest::type(m, {down(machine::keyLeftShift), {machine::keyA}, up(machine::keyLeftShift)});
    const std::vector<uint16_t> afterUnhook = keytest::queued(m);
    ASSERT_EQ(afterUnhook.size(), 4u) << "the BIOS handles every key again";
    EXPECT_EQ(afterUnhook.back(), 0x1E41) << "Shift+A";
}

}  // namespace
