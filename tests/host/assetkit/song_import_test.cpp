// SPDX-License-Identifier: MIT
// Songs from the user: MIDI files become CMF events for our driver and sound
// at their pitches in the loader's WAV; CMF files are checked as the driver
// would play them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "host/assetkit/gm_bank.h"
#include "host/assetkit/midi_file.h"
#include "host/assetkit/midi_to_cmf.h"
#include "host/assetkit/song_import.h"
#include "program/sound/cmf_format.h"
#include "tests/host/assetkit/test_media.h"
#include "tests/host/assetkit/tool_runner.h"
#include "tests/support/media/media_files.h"

namespace {

using namespace asset_tools;
using namespace test_media;
namespace fs = std::filesystem;

struct Event {
    uint32_t tick;
    int status, data1, data2;
    bool operator==(const Event&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Event& e) {
    return out << "{" << e.tick << ", 0x" << std::hex << e.status << ", " << std::dec << e.data1 << ", " << e.data2
               << "}";
}

// The channel events of a CMF music block, read as the format describes it.
std::vector<Event> cmfEvents(const std::vector<uint8_t>& cmf, int& clock) {
    clock = cmf[0x0C] | cmf[0x0D] << 8;
    size_t at = cmf[8] | cmf[9] << 8;
    uint32_t tick = 0;
    int running = 0;
    std::vector<Event> events;
    auto quantity = [&]() {
        uint32_t v = 0;
        for (;;) {
            uint8_t b = cmf.at(at++);
            v = v << 7 | (b & 0x7F);
            if (!(b & 0x80)) return v;
        }
    };
    for (;;) {
        tick += quantity();
        int status = cmf.at(at);
        if (status < 0x80) status = running;
        else ++at;
        if (status == 0xFF) {
            int type = cmf.at(at++);
            uint32_t length = quantity();
            if (type == 0x2F) {
                events.push_back({tick, 0xFF, 0x2F, 0});
                return events;
            }
            at += length;
            continue;
        }
        running = status;
        int d1 = cmf.at(at++), d2 = 0;
        if ((status & 0xF0) != 0xC0 && (status & 0xF0) != 0xD0) d2 = cmf.at(at++);
        events.push_back({tick, status, d1, d2});
    }
}

std::vector<uint8_t> asBytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

TEST(SongImport, MidiNotesBecomeTheseCmfEvents) {
    // 96 ticks a quarter at 120 beats a minute: 192 ticks a second, a rate the PIT makes, so the file's ticks stay.
    // Running status as real files have it: a repeated status is left out, the event begins with its data.
    const std::string tempo = bytes({0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20});
    const std::string melody = bytes({0x00, 0xC0, 73,          // flute
                                      0x00, 0x90, 69,   100,   // A4
                                      0x60, 0x80, 69,   0,     // a quarter later
                                      0x00, 0xB0, 1,    64,    // modulation: dropped
                                      0x00, 0xE0, 0x00, 0x50,  // pitch bend up
                                      0x00, 0x90, 72,   90,    // C5
                                      0x30, 72,   0});         // an eighth later, running status: velocity 0
    const std::string drums = bytes({0x00, 0x99, 36, 120, 0x18, 36, 0, 0x00, 42, 80, 0x18, 42, 0});
    std::vector<uint8_t> cmf;
    assetkit::ImportReport report = assetkit::convertMidiToCmf(
        "tune.mid", asBytes(midiFile(1, 96, {tempo, melody, drums})), assetkit::SongOptions{}, cmf);
    ASSERT_TRUE(report.ok()) << report.error;
    int clock = 0;
    std::vector<Event> events = cmfEvents(cmf, clock);
    EXPECT_EQ(clock, 192);
    // A velocity v attenuates by 40 log10(127 / v) dB, in 0.75 dB steps s, played as velocity 127 - 8s;
    // rhythm-mode drums 4 steps more: 100 -> 6 steps, 79; 90 -> 8, 63; drums 120 -> 1 + 4, 87; 80 -> 11 + 4, 7.
    const std::vector<Event> expected = {
        {0, 0xB0, 0x67, 1},                      // rhythm mode on: channel 10 plays drums
        {0, 0xC0, 0, 0},    {0, 0x90, 69, 79},   // MIDI channel 1 is CMF channel 0, the flute its instrument 0
        {0, 0xCB, 1, 0},    {0, 0x9B, 33, 87},   // bass drum 1 on channel 11 at its sound's own note
        {24, 0x9B, 33, 0},  {24, 0xCF, 2, 0},    // closed hi-hat: channel 15
        {24, 0x9F, 60, 7},  {48, 0x9F, 60, 0},   {96, 0x90, 69, 0}, {96, 0xE0, 0x00, 0x50},
        {96, 0x90, 72, 63}, {144, 0x90, 72, 0},  {144, 0xFF, 0x2F, 0},
    };
    EXPECT_EQ(events, expected);
    ASSERT_EQ(cmf[0x24], 3) << "the song carries the three sounds it plays";
    std::string notes;
    for (const std::string& n : report.notes) notes += n + "\n";
    EXPECT_NE(notes.find("4 notes (2 of them percussion)"), std::string::npos) << notes;
    EXPECT_NE(notes.find("1 -> 0 (Flute)"), std::string::npos) << notes;
    EXPECT_NE(notes.find("bass drum 1, snare 0, tom 0, cymbal 0, hi-hat 1"), std::string::npos) << notes;
    EXPECT_NE(notes.find("1 controller events the driver has no use for (controllers 1)"), std::string::npos)
        << notes;
    EXPECT_NE(notes.find("the file's own ticks"), std::string::npos) << notes;
}

TEST(SongImport, TempoChangesAreFoldedIntoOneClock) {
    // Two quarters at 120 beats a minute, then 60: the third note starts at 1 s, the last at 2 s.
    const std::string track =
        bytes({0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x00, 0x90, 60,   64,   0x60, 0x90, 60,   0,    0x00,
               0x90, 62,   64,   0x60, 0x90, 62,   0,    0x00, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40, 0x00, 0x90,
               64,   64,   0x60, 0x90, 64,   0,    0x00, 0x90, 65,   64,   0x60, 0x90, 65,   0});
    std::vector<uint8_t> cmf;
    assetkit::ImportReport report = assetkit::convertMidiToCmf("tempo.mid", asBytes(midiFile(0, 96, {track})), assetkit::SongOptions{}, cmf);
    ASSERT_TRUE(report.ok()) << report.error;
    int clock = 0;
    std::vector<uint32_t> onsets;
    for (const Event& e : cmfEvents(cmf, clock))
        if ((e.status & 0xF0) == 0x90 && e.data2 > 0) onsets.push_back(e.tick);
    EXPECT_EQ(clock, assetkit::fallbackCmfClock);
    EXPECT_EQ(onsets, (std::vector<uint32_t>{0, 120, 240, 480}));
}

TEST(SongImport, WhatTheVoicesCannotPlayIsDroppedAndReported) {
    // Ten notes at once with a drum playing: six melodic voices are left.
    std::string chord;
    for (int k = 0; k < 10; ++k) chord += bytes({0x00, 0x90, 48 + 2 * k, 100});
    chord += bytes({0x00, 0x99, 35, 100, 0x00, 0x99, 34, 100, 0x00, 0xA0, 48, 10, 0x00, 0xF0, 0x02, 0x7E, 0xF7});
    chord += bytes({0x60, 0x90, 48, 0});
    std::vector<uint8_t> cmf;
    assetkit::ImportReport report = assetkit::convertMidiToCmf("chord.mid", asBytes(midiFile(0, 96, {chord})), assetkit::SongOptions{}, cmf);
    ASSERT_TRUE(report.ok()) << report.error;
    std::string notes;
    for (const std::string& n : report.notes) notes += n + "\n";
    EXPECT_NE(notes.find("4 notes of chords wider than 6 voices"), std::string::npos) << notes;
    EXPECT_NE(notes.find("1 percussion notes without a sound (keys 34)"), std::string::npos) << notes;
    EXPECT_NE(notes.find("1 aftertouch and channel pressure events"), std::string::npos) << notes;
    EXPECT_NE(notes.find("1 system-exclusive events"), std::string::npos) << notes;
    int clock = 0;
    int melodicOn = 0, offs = 0;
    for (const Event& e : cmfEvents(cmf, clock)) {
        if ((e.status & 0xF0) != 0x90 || (e.status & 0x0F) >= 11) continue;
        (e.data2 > 0 ? melodicOn : offs) += 1;
    }
    EXPECT_EQ(melodicOn, 6);
    EXPECT_EQ(offs, 6) << "every note played is ended, the held ones at the song's end";
}

TEST(SongImport, ALaterNoteTakesTheVoiceOfTheOldestWhenAllAreTaken) {
    // Six held notes, then a melody note an eighth later: the first held note makes room. Flutes, whose
    // notes sound as written.
    std::string track = bytes({0x00, 0xC0, 73, 0x00, 0xC1, 73});
    for (int k = 0; k < 6; ++k) track += bytes({0x00, 0x90, 48 + k, 90});
    track += bytes({0x30, 0x91, 72, 100, 0x30, 0x81, 72, 0});
    for (int k = 0; k < 6; ++k) track += bytes({0x00, 0x80, 48 + k, 0});
    std::vector<uint8_t> cmf;
    assetkit::ImportReport report = assetkit::convertMidiToCmf("melody.mid", asBytes(midiFile(0, 96, {track})), assetkit::SongOptions{}, cmf);
    ASSERT_TRUE(report.ok()) << report.error;
    int clock = 0;
    std::vector<Event> events = cmfEvents(cmf, clock);
    // Without drums nine voices: seven notes fit. With a drum the limit is six.
    EXPECT_EQ(std::count(events.begin(), events.end(), Event{48, 0x90, 48, 0}), 0) << "nothing cut with nine voices";
    track += bytes({0x00, 0x99, 36, 100, 0x10, 0x89, 36, 0});
    report = assetkit::convertMidiToCmf("melody.mid", asBytes(midiFile(0, 96, {track})), assetkit::SongOptions{}, cmf);
    ASSERT_TRUE(report.ok()) << report.error;
    events = cmfEvents(cmf, clock);
    EXPECT_EQ(std::count(events.begin(), events.end(), Event{48, 0x90, 48, 0}), 1)
        << "the oldest note ends as the melody starts";
    EXPECT_EQ(std::count(events.begin(), events.end(), Event{48, 0x91, 72, 79}), 1) << "the melody note sounds";
    std::string notes;
    for (const std::string& n : report.notes) notes += n + "\n";
    EXPECT_NE(notes.find("1 held notes cut short to free a voice"), std::string::npos) << notes;
}

// Strength of `hz` in `samples`, with its next two harmonics (Goertzel).
double toneScore(const std::vector<int16_t>& samples, size_t from, size_t count, double hz, int rate) {
    double score = 0;
    for (int h = 1; h <= 3; ++h) {
        double w = 2 * M_PI * hz * h / rate, c = 2 * std::cos(w), s1 = 0, s2 = 0;
        for (size_t i = from; i < from + count; ++i) {
            double s0 = samples[i] + c * s1 - s2;
            s2 = s1;
            s1 = s0;
        }
        score += (s1 * s1 + s2 * s2 - c * s1 * s2) / h;
    }
    return score;
}

// The key (36 to 96) whose pitch and harmonics are strongest in a window.
int strongestKey(const std::vector<int16_t>& samples, size_t from, size_t count, int rate) {
    int best = 0;
    double bestScore = -1;
    for (int key = 36; key <= 96; ++key) {
        double score = toneScore(samples, from, count, 440.0 * std::pow(2.0, (key - 69) / 12.0), rate);
        if (score > bestScore) best = key, bestScore = score;
    }
    return best;
}

double rms(const std::vector<int16_t>& samples, size_t from, size_t count) {
    double sum = 0;
    for (size_t i = from; i < from + count; ++i) sum += static_cast<double>(samples[i]) * samples[i];
    return std::sqrt(sum / count);
}

// Runs the loader on a MIDI file (Escape at 20 s) and gives the WAV from the
// song's first sound on.
std::vector<int16_t> songAsHeard(const std::string& midi, int& rate, int escapeSeconds = 20) {
    fs::path dir = freshFolder();
    writeBytes(dir / "tune.mid", midi);
    Outcome out =
        runTool("loader", {"--headless", "--song", (dir / "tune.mid").string(), "--wav", (dir / "tune.wav").string(),
                           "--no-end-screen", "--keys", "esc@" + std::to_string(escapeSeconds), "--max-time",
                           std::to_string(escapeSeconds + 15)});
    EXPECT_EQ(out.exitCode, 0) << out.errors;
    media::Wav wav;
    std::string error;
    EXPECT_TRUE(media::readWav(dir / "tune.wav", wav, error)) << error;
    EXPECT_EQ(wav.channels, 1u);
    rate = static_cast<int>(wav.rateHz);
    const std::vector<int16_t>& samples = wav.samples;
    size_t onset = 0;
    while (onset < samples.size() && std::abs(samples[onset]) < 300) ++onset;
    EXPECT_LT(onset, samples.size()) << "the song is never heard";
    return std::vector<int16_t>(samples.begin() + static_cast<long>(std::min(onset, samples.size())), samples.end());
}

// 192 ticks a second: notes of 115 ticks (0.6 s) with 38 (0.2 s) between.
constexpr double noteSeconds = 115.0 / 192, stepSeconds = (115.0 + 38.0) / 192;
const std::string tempo120 = bytes({0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20});

TEST(SongImport, ConvertedNotesSoundAtTheirPitchesInTheLoader) {
    // Flute notes: A3, A4, E5, E4, C4.
    const std::vector<int> keys = {57, 69, 76, 64, 60};
    std::string track = tempo120 + bytes({0x00, 0xC0, 73});
    // The last gap ends in a note-off of a note never played.
    for (size_t n = 0; n < keys.size(); ++n)
        track += bytes({n == 0 ? 0x00 : 0x26, 0x90, keys[n], 110, 0x73, 0x80, keys[n], 0});
    track += bytes({0x26, 0x90, 40, 0});
    int rate = 0;
    std::vector<int16_t> samples = songAsHeard(midiFile(0, 96, {track}), rate);
    for (size_t n = 0; n < keys.size(); ++n) {
        size_t from = static_cast<size_t>((n * stepSeconds + 0.1) * rate),
               count = static_cast<size_t>((noteSeconds - 0.2) * rate);
        ASSERT_LE(from + count, samples.size());
        EXPECT_EQ(strongestKey(samples, from, count, rate), keys[n]) << "note " << n;
    }
}

// Every program of the General MIDI bank plays A4 for a quarter second, then
// every percussion key one hit: each is heard (slow pads only just), and the
// programs whose two operators run at the note's own frequency sound at the
// pitch played (a bright one's second or third harmonic may outweigh its
// first, but nothing lies an octave down, where the bank's notes sound when
// its octave is missed).
TEST(SongImport, EveryProgramAndPercussionKeyIsHeardAndPitchedOnesAtTheirPitch) {
    // 192 ticks a second: notes of 48 ticks (0.25 s), a step of 58.
    constexpr int noteTicks = 48, stepTicks = 58;
    std::string track = tempo120;
    for (int program = 0; program < 128; ++program)
        track += bytes({program == 0 ? 0x00 : stepTicks - noteTicks, 0xC0, program, 0x00, 0x90, 69, 110, noteTicks,
                        0x80, 69, 0});
    for (int key = 35; key <= 81; ++key)
        track += bytes({stepTicks - noteTicks, 0x99, key, 120, noteTicks, 0x89, key, 0});
    int rate = 0;
    std::vector<int16_t> samples = songAsHeard(midiFile(0, 96, {track}), rate, 60);
    int pitched = 0, exact = 0;
    for (int n = 0; n < 128 + 47; ++n) {
        SCOPED_TRACE(n < 128 ? "program " + std::to_string(n) : "percussion key " + std::to_string(n - 128 + 35));
        size_t from = static_cast<size_t>((n * stepTicks / 192.0 + 0.02) * rate),
               count = static_cast<size_t>(0.2 * rate);
        ASSERT_LE(from + count, samples.size());
        EXPECT_GT(rms(samples, from, count), 5.0) << "heard";
        if (n >= 128) continue;
        const assetkit::FmRecord& r = assetkit::programSound(n).record;
        if ((r[sound::cmf::modulatorCharacter] & 0x0F) != 1 || (r[sound::cmf::carrierCharacter] & 0x0F) != 1) continue;
        ++pitched;
        const int key = strongestKey(samples, from, count, rate);
        EXPECT_TRUE(key == 69 || key == 69 + 12 || key == 69 + 19) << key;
        exact += key == 69;
    }
    EXPECT_GE(pitched, 20);
    EXPECT_GE(exact, pitched * 3 / 4);
}

TEST(SongImport, TheShippedSongPassesTheCmfCheck) {
    std::vector<uint8_t> song = readBytes(sourceDir() / "program/assets/data/song.bin");
    assetkit::CmfFacts facts;
    assetkit::ImportReport report = assetkit::checkCmf("song.bin", song, facts);
    ASSERT_TRUE(report.ok()) << report.error;
    EXPECT_EQ(facts.clock, 96);
    EXPECT_EQ(facts.instrumentCount, 10);
    EXPECT_EQ(facts.musicEnd, song.size());
    EXPECT_NEAR(facts.ticks / 96.0, 71.8, 0.1) << "the theme's length";
}

TEST(SongImport, ASongLongerThan2To32TicksKeepsItsLength) {
    // A note, then 17 rests of the longest delta a CMF event can carry (2^28 - 1 ticks), then the end:
    // 4,563,402,735 ticks, past 2^32: 52.8 days at 1,000 ticks a second.
    std::string music = bytes({0x00, 0x90, 60, 100});
    for (int i = 0; i < 17; ++i) music += bytes({0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0x01, 0x00});
    music += bytes({0x00, 0xFF, 0x2F, 0x00});
    std::vector<uint8_t> cmf = asBytes(cmfFile(1000, 1, music));
    assetkit::CmfFacts facts;
    assetkit::ImportReport report = assetkit::checkCmf("long.cmf", cmf, facts);
    ASSERT_TRUE(report.ok()) << report.error;
    EXPECT_EQ(facts.ticks, 17ull * ((1u << 28) - 1));
    ASSERT_FALSE(report.notes.empty());
    EXPECT_NE(report.notes[0].find("4563402.7 s"), std::string::npos) << report.notes[0];
}

std::string joinedNotes(const assetkit::ImportReport& report) {
    std::string notes;
    for (const std::string& n : report.notes) notes += n + "\n";
    return notes;
}

// A kick (36), a closed hi-hat (42) and a melody note at one moment, as each drum mode plays them.
TEST(SongImport, EachDrumModePlaysChannelTen) {
    const std::string track = tempo120 + bytes({0x00, 0xC0, 73, 0x00, 0x90, 69, 127, 0x00, 0x99, 36, 127, 0x00, 42, 127,
                                                0x30, 0x89, 36, 0, 0x00, 42, 0, 0x00, 0x80, 69, 0});
    struct Case {
        const char* mode;
        std::vector<Event> drumEvents;  // the events of channels other than CMF channel 0, the flute's
        const char* note;
    };
    const Case cases[] = {
        // Rhythm mode (its controller goes on channel 0): both drums at velocity 127 less the drums' 4 steps.
        {"rhythm",
         {{0, 0xCB, 1, 0}, {0, 0x9B, 33, 95}, {0, 0xCF, 2, 0}, {0, 0x9F, 60, 95},
          {48, 0x9B, 33, 0}, {48, 0x9F, 60, 0}},
         "rhythm mode"},
        // Through melodic voices: each key its own instrument on the percussion channel's CMF channel,
        // at its sound's fixed note an octave up (the bank's octave), at full level.
        {"melodic",
         {{0, 0xC1, 1, 0}, {0, 0x91, 33, 127}, {0, 0xC1, 2, 0}, {0, 0x91, 92, 127}, {48, 0x91, 33, 0},
          {48, 0x91, 92, 0}},
         "shares with the melody"},
        {"off", {}, "left out (--drums off): 2 percussion notes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        assetkit::SongOptions options;
        ASSERT_TRUE(assetkit::parseDrumMode(c.mode, options.drums));
        std::vector<uint8_t> cmf;
        assetkit::ImportReport report =
            assetkit::convertMidiToCmf("drums.mid", asBytes(midiFile(0, 96, {track})), options, cmf);
        ASSERT_TRUE(report.ok()) << report.error;
        int clock = 0;
        std::vector<Event> others;
        for (const Event& e : cmfEvents(cmf, clock))
            if ((e.status & 0x0F) != 0 && e.status != 0xFF) others.push_back(e);
        EXPECT_EQ(others, c.drumEvents);
        EXPECT_NE(joinedNotes(report).find(c.note), std::string::npos) << joinedNotes(report);
    }
}

// Quieter notes play quieter copies of their instrument: velocity, volume and expression on a General
// MIDI synthesiser's curve, 12 dB a copy, the rest through the velocity the driver scales by.
TEST(SongImport, LoudnessFollowsVelocityVolumeAndExpression) {
    struct Case {
        std::string events;  // before one flute note-on at `velocity`
        int velocity;
        int copy;            // 0 to 3: the instrument's level lowered by 16 steps of 0.75 dB each
        int playedVelocity;  // 127 - 8 x the remaining steps
    };
    const Case cases[] = {
        {"", 127, 0, 127},
        {"", 64, 1, 127 - 8 * 0},                           // 40 log10(127/64) = 11.9 dB: 16 steps
        {"", 32, 2, 127},                                   // 24.0 dB: 32 steps
        {bytes({0x00, 0xB0, 7, 64}), 127, 1, 127},          // volume 64, the same 16 steps
        {bytes({0x00, 0xB0, 11, 90}), 100, 0, 127 - 8 * 14}, // 6.0 dB + 4.1 dB: 14 steps
        {"", 5, 3, 127 - 8 * 15},                           // 56 dB: the quietest copy, all it can
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("velocity " + std::to_string(c.velocity));
        std::string track = bytes({0x00, 0xC0, 73}) + c.events + bytes({0x00, 0x90, 69, c.velocity, 0x30, 0x80, 69, 0});
        std::vector<uint8_t> cmf;
        ASSERT_TRUE(
            assetkit::convertMidiToCmf("loud.mid", asBytes(midiFile(0, 96, {track})), assetkit::SongOptions{}, cmf)
                .ok());
        int clock = 0;
        std::vector<Event> events = cmfEvents(cmf, clock);
        ASSERT_GE(events.size(), 2u);
        EXPECT_EQ(events[1], (Event{0, 0x90, 69, c.playedVelocity}));
        const uint8_t* record = &cmf[sound::cmf::headerBytes];  // the song's one instrument
        const assetkit::FmRecord& flute = assetkit::programSound(73).record;
        EXPECT_EQ(record[sound::cmf::carrierLevel] & 0x3F,
                  std::min((flute[sound::cmf::carrierLevel] & 0x3F) + 16 * c.copy, 63));
        EXPECT_EQ(record[sound::cmf::modulatorLevel], flute[sound::cmf::modulatorLevel]) << "the timbre stays";
    }
}

// Two kicks, at velocity 127 and 40: the second is 20 dB quieter in a General MIDI rendering, and as
// heard from the loader.
TEST(SongImport, DrumHitsFollowTheirVelocityInTheLoader) {
    std::string track = tempo120 + bytes({0x00, 0x99, 36, 127, 0x60, 36, 0, 0x60, 36, 40, 0x60, 36, 0});
    int rate = 0;
    std::vector<int16_t> samples = songAsHeard(midiFile(0, 96, {track}), rate);
    const size_t second = static_cast<size_t>(192.0 / 192 * rate);  // the second hit, 1 s after the first
    ASSERT_GT(samples.size(), second + rate / 4);
    const double loud = rms(samples, 0, rate / 4), quiet = rms(samples, second, rate / 4);
    EXPECT_NEAR(20 * std::log10(loud / quiet), 40 * std::log10(127.0 / 40), 3.0);
}

TEST(SongImport, PitchBendFollowsTheFilesBendRange) {
    // RPN 0 set to 12 semitones, then a bend of a quarter up (3 semitones: past the driver's two),
    // then the range set to 1 while bent (a quarter semitone: an eighth of the driver's range).
    const std::string track = bytes({0x00, 0xC0, 73, 0x00, 0xB0, 101, 0, 0x00, 100, 0, 0x00, 6, 12, 0x00, 0x90, 69, 100,
                                     0x10, 0xE0, 0x00, 0x50, 0x10, 0xB0, 6, 1, 0x10, 0x80, 69, 0});
    std::vector<uint8_t> cmf;
    assetkit::ImportReport report =
        assetkit::convertMidiToCmf("bend.mid", asBytes(midiFile(0, 96, {track})), assetkit::SongOptions{}, cmf);
    ASSERT_TRUE(report.ok()) << report.error;
    int clock = 0;
    std::vector<Event> bends;
    for (const Event& e : cmfEvents(cmf, clock))
        if ((e.status & 0xF0) == 0xE0) bends.push_back(e);
    const int eighth = 0x2000 + 0x2000 / 8;
    EXPECT_EQ(bends, (std::vector<Event>{{16, 0xE0, 0x7F, 0x7F}, {32, 0xE0, eighth & 0x7F, eighth >> 7}}));
    const std::string notes = joinedNotes(report);
    EXPECT_NE(notes.find("1 pitch bends beyond the driver's two semitones"), std::string::npos) << notes;
    EXPECT_EQ(notes.find("controllers"), std::string::npos) << "RPN and data entry are used, not dropped: " << notes;
}

TEST(SongImport, SongSecondsKeepsTheBeginningAndEndsItsNotes) {
    // A note every half second for 4 s, each held 0.4 s; cut at 1.1 s: two notes, the third cut, the end at 1.1 s.
    std::string track = tempo120 + bytes({0x00, 0xC0, 73});
    for (int n = 0; n < 8; ++n) track += bytes({n == 0 ? 0x00 : 19, 0x90, 60 + n, 100, 77, 0x80, 60 + n, 0});
    assetkit::SongOptions options;
    options.keepSeconds = 1.1;
    std::vector<uint8_t> cmf;
    assetkit::ImportReport report = assetkit::convertMidiToCmf("cut.mid", asBytes(midiFile(0, 96, {track})), options, cmf);
    ASSERT_TRUE(report.ok()) << report.error;
    int clock = 0;
    std::vector<Event> events = cmfEvents(cmf, clock);
    std::vector<Event> notes;
    for (const Event& e : events)
        if ((e.status & 0xF0) == 0x90) notes.push_back(e);
    // Notes start at ticks 0, 96, 192 (1.0 s); 1.1 s is tick 211.
    EXPECT_EQ(notes, (std::vector<Event>{{0, 0x90, 60, 79}, {77, 0x90, 60, 0}, {96, 0x90, 61, 79}, {173, 0x90, 61, 0},
                                         {192, 0x90, 62, 79}, {211, 0x90, 62, 0}}));
    EXPECT_EQ(events.back(), (Event{211, 0xFF, 0x2F, 0}));
    EXPECT_NE(joinedNotes(report).find("kept the first 1.1 s"), std::string::npos) << joinedNotes(report);
    assetkit::CmfFacts facts;
    EXPECT_TRUE(assetkit::checkCmf("cut.cmf", cmf, facts).ok());
}

// A song over the slot names the seconds that fit, and those seconds then fit; the note count of the
// conversion is the one the check finds.
TEST(SongImport, ASongOverTheSlotSaysHowManySecondsFit) {
    std::string track = tempo120 + bytes({0x00, 0xC0, 73});
    for (int n = 0; n < 12000; ++n) track += bytes({0x10, 0x90, 40 + n % 40, 100, 0x10, 0x80, 40 + n % 40, 0});
    const std::vector<uint8_t> midi = asBytes(midiFile(0, 96, {track}));
    std::vector<uint8_t> cmf;
    assetkit::ImportReport report = assetkit::importSongBytes("long.mid", midi, assetkit::SongOptions{}, cmf);
    ASSERT_FALSE(report.ok());
    EXPECT_NE(report.error.find("song slot"), std::string::npos) << report.error;
    EXPECT_NE(report.error.find("65520"), std::string::npos) << report.error;
    // Too many notes to fit whatever they become: refused before conversion with the most that could
    // fit; converted, with the seconds that do fit.
    EXPECT_NE(report.error.find("at most its first"), std::string::npos) << report.error;
    const std::string marker = "--song-seconds ";
    assetkit::SongOptions options;
    for (int round = 0; round < 3 && !report.ok(); ++round) {
        size_t at = report.error.find(marker);
        ASSERT_NE(at, std::string::npos) << report.error;
        options.keepSeconds = std::stoi(report.error.substr(at + marker.size()));
        report = assetkit::importSongBytes("long.mid", midi, options, cmf);
    }
    ASSERT_TRUE(report.ok()) << report.error;
    EXPECT_LE(cmf.size(), 65520u);
    options.keepSeconds += 1;
    EXPECT_FALSE(assetkit::importSongBytes("long.mid", midi, options, cmf).ok()) << "a second more does not fit";
    // One count of notes throughout the report.
    options.keepSeconds -= 1;
    report = assetkit::importSongBytes("long.mid", midi, options, cmf);
    assetkit::CmfFacts facts;
    ASSERT_TRUE(assetkit::checkCmf("long.cmf", cmf, facts).ok());
    const std::string notes = joinedNotes(report);
    EXPECT_NE(notes.find("converted to CMF: " + std::to_string(facts.notes) + " notes"), std::string::npos) << notes;
    EXPECT_NE(notes.find("CMF 1.1, " + std::to_string(facts.notes) + " notes"), std::string::npos) << notes;
}

TEST(SongImport, AHeaderLengthNear2To32NamesTheHeader) {
    std::string file = midiFile(0, 96, {bytes({0x00, 0x90, 60, 100, 0x60, 0x80, 60, 0})});
    file[4] = '\xFF', file[5] = '\xFF', file[6] = '\xFF', file[7] = '\xFA';  // 8 + length wraps to 2 in 32 bits
    std::vector<uint8_t> cmf;
    assetkit::ImportReport report = assetkit::convertMidiToCmf("big.mid", asBytes(file), assetkit::SongOptions{}, cmf);
    EXPECT_NE(report.error.find("its header chunk (\"MThd\", at byte 0) says 4294967290 bytes"), std::string::npos)
        << report.error;
}

// The reader keeps a bounded number of events: a flood of controllers is refused when it passes the
// bound, a track of more note moments than the slot could hold before any is kept; events it does not
// keep are counted.
TEST(SongImport, TheMidiReaderStaysWithinItsBounds) {
    std::string volumes, notes;
    for (int i = 0; i < 200; ++i) volumes += bytes({0x01, 0xB0, 7, i % 128, 0x00, 0xB0, 1, 5});
    for (int i = 0; i < 20; ++i) notes += bytes({0x01, 0x90, 60, 100, 0x01, 0x80, 60, 0});
    assetkit::MidiLimits limits;
    limits.maxEvents = 100;
    assetkit::MidiFile midi;
    std::string error;
    EXPECT_FALSE(assetkit::readMidiFile("cc.mid", asBytes(midiFile(0, 96, {volumes})), midi, error, limits));
    EXPECT_NE(error.find("more than 100 notes, bends and controller events"), std::string::npos) << error;
    limits.maxEvents = 500000;
    ASSERT_TRUE(assetkit::readMidiFile("cc.mid", asBytes(midiFile(0, 96, {volumes})), midi, error, limits)) << error;
    EXPECT_EQ(midi.events.size(), 200u) << "the volumes kept";
    EXPECT_EQ(midi.otherControllers[1], 200u) << "the modulation counted, not kept";
    limits.slotBytes = 60;  // 10 moments of 6 bytes
    EXPECT_FALSE(assetkit::readMidiFile("notes.mid", asBytes(midiFile(0, 96, {notes})), midi, error, limits));
    EXPECT_NE(error.find("track 1 starts notes or bends at more than 10 moments"), std::string::npos) << error;
    limits.keepSeconds = 9.0 / 192;  // notes at ticks 1, 3, 5, 7 kept, the 16 after counted
    ASSERT_TRUE(assetkit::readMidiFile("notes.mid", asBytes(midiFile(0, 96, {notes})), midi, error, limits)) << error;
    EXPECT_EQ(midi.notesAfterKept, 16u);
}

}  // namespace
