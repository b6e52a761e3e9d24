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

#include "host/assetkit/midi_to_cmf.h"
#include "host/assetkit/song_import.h"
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
    const std::string tempo = bytes({0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20});
    const std::string melody = bytes({0x00, 0xC0, 73,          // flute: the pipe family, bank sound 9
                                      0x00, 0x90, 69,   100,   // A4
                                      0x60, 0x80, 69,   0,     // a quarter later
                                      0x00, 0xB0, 1,    64,    // modulation: dropped
                                      0x00, 0xE0, 0x00, 0x50,  // pitch bend up
                                      0x00, 0x90, 72,   90,    // C5
                                      0x30, 0x90, 72,   0});   // an eighth later, note-on of velocity 0
    const std::string drums = bytes({0x00, 0x99, 36, 120, 0x18, 0x89, 36, 0, 0x00, 0x99, 42, 80, 0x18, 0x99, 42, 0});
    std::vector<uint8_t> cmf;
    assetkit::ImportReport report =
        assetkit::convertMidiToCmf("tune.mid", asBytes(midiFile(1, 96, {tempo, melody, drums})), cmf);
    ASSERT_TRUE(report.ok()) << report.error;
    int clock = 0;
    std::vector<Event> events = cmfEvents(cmf, clock);
    EXPECT_EQ(clock, 192);
    const std::vector<Event> expected = {
        {0, 0xB0, 0x67, 1},  // rhythm mode on: channel 10 plays drums
        {0, 0xCB, 16, 0},   {0, 0xCC, 17, 0},   {0, 0xCD, 18, 0},
        {0, 0xCE, 19, 0},   {0, 0xCF, 20, 0},    // the five drum sounds
        {0, 0xC0, 9, 0},    {0, 0x90, 69, 100},  // MIDI channel 1 is CMF channel 0
        {0, 0x9B, 36, 120},                      // bass drum on channel 11, its own note
        {24, 0x9B, 36, 0},  {24, 0x9F, 60, 80},  // closed hi-hat: channel 15
        {48, 0x9F, 60, 0},  {96, 0x90, 69, 0},  {96, 0xE0, 0x00, 0x50},
        {96, 0x90, 72, 90}, {144, 0x90, 72, 0}, {144, 0xFF, 0x2F, 0},
    };
    EXPECT_EQ(events, expected);
    ASSERT_EQ(cmf[0x24], 21) << "16 family sounds and 5 drums";
    std::string notes;
    for (const std::string& n : report.notes) notes += n + "\n";
    EXPECT_NE(notes.find("1 -> 0 (pipe)"), std::string::npos) << notes;
    EXPECT_NE(notes.find("bass drum 1, snare 0, tom 0, cymbal 0, hi-hat 1"), std::string::npos) << notes;
    EXPECT_NE(notes.find("1 controller or drum-channel events the driver has no use for (controllers 1)"),
              std::string::npos)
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
    assetkit::ImportReport report = assetkit::convertMidiToCmf("tempo.mid", asBytes(midiFile(0, 96, {track})), cmf);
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
    assetkit::ImportReport report = assetkit::convertMidiToCmf("chord.mid", asBytes(midiFile(0, 96, {chord})), cmf);
    ASSERT_TRUE(report.ok()) << report.error;
    std::string notes;
    for (const std::string& n : report.notes) notes += n + "\n";
    EXPECT_NE(notes.find("4 notes of chords wider than 6 voices"), std::string::npos) << notes;
    EXPECT_NE(notes.find("1 percussion notes without an OPL2 drum (keys 34)"), std::string::npos) << notes;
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
    // Six held notes, then a melody note an eighth later: the first held note makes room.
    std::string track;
    for (int k = 0; k < 6; ++k) track += bytes({0x00, 0x90, 48 + k, 90});
    track += bytes({0x30, 0x91, 72, 100, 0x30, 0x81, 72, 0});
    for (int k = 0; k < 6; ++k) track += bytes({0x00, 0x80, 48 + k, 0});
    std::vector<uint8_t> cmf;
    assetkit::ImportReport report = assetkit::convertMidiToCmf("melody.mid", asBytes(midiFile(0, 96, {track})), cmf);
    ASSERT_TRUE(report.ok()) << report.error;
    int clock = 0;
    std::vector<Event> events = cmfEvents(cmf, clock);
    // Without drums nine voices: seven notes fit. With a drum the limit is six.
    EXPECT_EQ(std::count(events.begin(), events.end(), Event{48, 0x90, 48, 0}), 0) << "nothing cut with nine voices";
    track += bytes({0x00, 0x99, 36, 100, 0x10, 0x89, 36, 0});
    report = assetkit::convertMidiToCmf("melody.mid", asBytes(midiFile(0, 96, {track})), cmf);
    ASSERT_TRUE(report.ok()) << report.error;
    events = cmfEvents(cmf, clock);
    EXPECT_EQ(std::count(events.begin(), events.end(), Event{48, 0x90, 48, 0}), 1)
        << "the oldest note ends as the melody starts";
    EXPECT_EQ(std::count(events.begin(), events.end(), Event{48, 0x91, 72, 100}), 1) << "the melody note sounds";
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
std::vector<int16_t> songAsHeard(const std::string& midi, int& rate) {
    fs::path dir = freshFolder();
    writeBytes(dir / "tune.mid", midi);
    Outcome out =
        runTool("loader", {"--headless", "--song", (dir / "tune.mid").string(), "--wav", (dir / "tune.wav").string(),
                           "--no-end-screen", "--keys", "esc@20", "--max-time", "35"});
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

// Each of the bank's sixteen family sounds plays A4 and each drum one hit:
// all are heard, and every family sound at the pitch played.
TEST(SongImport, EveryBankSoundIsHeardAndTheFamiliesAtTheirPitch) {
    std::string track = tempo120;
    for (int family = 0; family < 16; ++family)
        track += bytes({family == 0 ? 0x00 : 0x26, 0xC0, family * 8, 0x00, 0x90, 69, 110, 0x73, 0x80, 69, 0});
    const int drumKeys[5] = {36, 38, 45, 49, 42};  // bass drum, snare, tom, cymbal, hi-hat
    for (int key : drumKeys) track += bytes({0x26, 0x99, key, 120, 0x73, 0x89, key, 0});
    int rate = 0;
    std::vector<int16_t> samples = songAsHeard(midiFile(0, 96, {track}), rate);
    for (int n = 0; n < 21; ++n) {
        SCOPED_TRACE(n < 16 ? "family " + std::to_string(n) : "drum key " + std::to_string(drumKeys[n - 16]));
        size_t from = static_cast<size_t>((n * stepSeconds + 0.05) * rate), count = static_cast<size_t>(0.4 * rate);
        ASSERT_LE(from + count, samples.size());
        EXPECT_GT(rms(samples, from, count), 60.0) << "heard";
        // The sound-effects family (15) is the modulator's noise: it has no pitch to find.
        if (n < 15) { EXPECT_EQ(strongestKey(samples, from, count, rate), 69); }
    }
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

}  // namespace
