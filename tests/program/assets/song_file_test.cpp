// SPDX-License-Identifier: MIT
// The embedded song as a CMF player meets it: header, instrument block and a
// full walk of the music block.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/program/assets/cmf_reader.h"

namespace songtest {
namespace {

constexpr size_t songBytes = 9542;
constexpr size_t instrumentOffset = 0x28;
constexpr size_t musicOffset = 0xC8;
constexpr int instrumentCount = 10;
constexpr int recordBytes = 16;
constexpr int firstDrumChannel = 11;  // bass drum, snare, tom, cymbal, hi-hat: 11-15
constexpr int melodicVoicesInRhythmMode = 6;
constexpr double ticksPerSecond = 96.0;

class SongFile : public ::testing::Test {
protected:
    void SetUp() override {
        file = readSongFile();
        ASSERT_EQ(file.size(), songBytes) << "program/assets/data/song.bin missing or of the wrong size";
        music = readMusic(file, word(file, 0x08));
    }
    std::vector<uint8_t> file;
    MusicBlock music;
};

TEST_F(SongFile, HeaderHoldsTheFixedFields) {
    EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "CTMF");
    EXPECT_EQ(file[4], 0x01);  // minor
    EXPECT_EQ(file[5], 0x01);  // major
    struct Field {
        size_t offset;
        uint16_t value;
        const char* name;
    };
    const Field fields[] = {
        {0x06, instrumentOffset, "instrument block"},
        {0x08, musicOffset, "music block"},
        {0x0A, 41, "ticks per quarter"},
        {0x0C, 96, "clock ticks per second"},
        {0x0E, 0, "title"},
        {0x10, 0, "composer"},
        {0x12, 0, "remarks"},
        {0x24, instrumentCount, "instrument count"},
        {0x26, 140, "basic tempo"},
    };
    for (const Field& f : fields) EXPECT_EQ(word(file, f.offset), f.value) << f.name;
}

TEST_F(SongFile, InstrumentRecordsFillTheGapToTheMusic) {
    EXPECT_EQ(instrumentOffset + instrumentCount * recordBytes, musicOffset);
    for (int k = 0; k < instrumentCount; ++k) {
        const uint8_t* r = &file[instrumentOffset + k * recordBytes];
        EXPECT_LE(r[8], 3) << "modulator waveform of instrument " << k;
        EXPECT_LE(r[9], 3) << "carrier waveform of instrument " << k;
        EXPECT_LE(r[10], 0x0F) << "feedback/connection of instrument " << k;
        // A carrier at the softest level or with no attack would be silent.
        EXPECT_NE(r[3] & 0x3F, 0x3F) << "instrument " << k;
        EXPECT_NE(r[5] >> 4, 0) << "instrument " << k;
        for (int b = 11; b < recordBytes; ++b) EXPECT_EQ(r[b], 0) << "reserved byte " << b << " of instrument " << k;
    }
}

TEST_F(SongFile, MusicWalksCleanlyToEndOfTrackAtTheLastByte) {
    ASSERT_EQ(music.error, "");
    EXPECT_EQ(music.endOffset, songBytes);
    EXPECT_EQ(file[songBytes - 3], 0xFF);
    EXPECT_EQ(file[songBytes - 2], 0x2F);
    EXPECT_EQ(file[songBytes - 1], 0x00);
}

TEST_F(SongFile, ChannelTableFlagsExactlyTheChannelsThatPlay) {
    for (int ch = 0; ch < 16; ++ch) EXPECT_EQ(file[0x14 + ch], music.channelSeen[ch] ? 1 : 0) << "channel " << ch;
}

TEST_F(SongFile, EveryProgramChangeNamesAnInstrumentOfTheBlock) {
    for (int ch = 0; ch < 16; ++ch) {
        for (uint8_t p : music.programs[ch]) EXPECT_LT(p, instrumentCount) << "channel " << ch;
        if (music.channelSeen[ch]) {
            EXPECT_FALSE(music.programs[ch].empty()) << "channel " << ch << " plays with no instrument chosen";
        }
    }
}

// In rhythm mode only six OPL channels stay melodic, so the melody must never
// need more voices than that, and each channel plays one note at a time.
TEST_F(SongFile, RhythmModeMusicFitsTheVoicesLeft) {
    ASSERT_EQ(music.error, "");
    ASSERT_TRUE(music.rhythmModeOn);
    std::vector<std::pair<uint32_t, int>> edges;  // (tick, +1 on / -1 off), offs first at a tick
    for (const Note& n : music.notes) {
        if (n.channel >= firstDrumChannel) continue;
        EXPECT_LT(n.channel, melodicVoicesInRhythmMode) << "melodic note on channel " << int(n.channel);
        edges.push_back({n.onTick, +1});
        edges.push_back({n.offTick, -1});
    }
    std::sort(edges.begin(), edges.end());
    int sounding = 0, most = 0;
    for (const auto& e : edges) most = std::max(most, sounding += e.second);
    EXPECT_LE(most, melodicVoicesInRhythmMode);

    for (int ch = 0; ch < 16; ++ch) {
        uint32_t freeAt = 0;
        std::vector<Note> line;
        for (const Note& n : music.notes)
            if (n.channel == ch) line.push_back(n);
        std::sort(line.begin(), line.end(), [](const Note& a, const Note& b) { return a.onTick < b.onTick; });
        for (const Note& n : line) {
            EXPECT_GE(n.onTick, freeAt) << "overlapping notes on channel " << ch << " at tick " << n.onTick;
            EXPECT_GT(n.offTick, n.onTick) << "zero-length note on channel " << ch;
            freeAt = n.offTick;
        }
    }
}

// The loader restarts the song as soon as it ends, so it must neither open
// nor close on silence, and it should last a minute or two.
TEST_F(SongFile, LoopsWithoutSilenceAtEitherEnd) {
    ASSERT_EQ(music.error, "");
    ASSERT_FALSE(music.notes.empty());
    uint32_t firstOn = music.notes.front().onTick, lastOff = 0;
    for (const Note& n : music.notes) {
        firstOn = std::min(firstOn, n.onTick);
        lastOff = std::max(lastOff, n.offTick);
    }
    EXPECT_EQ(firstOn, 0u);
    EXPECT_EQ(lastOff, music.endTick);
    double seconds = music.endTick / ticksPerSecond;
    EXPECT_GE(seconds, 60.0);
    EXPECT_LE(seconds, 120.0);

    // no gap longer than a beat anywhere with nothing sounding
    std::vector<std::pair<uint32_t, uint32_t>> spans;
    for (const Note& n : music.notes) spans.push_back({n.onTick, n.offTick});
    std::sort(spans.begin(), spans.end());
    uint32_t reach = 0;
    for (const auto& s : spans) {
        EXPECT_LE(s.first, reach + 41) << "silence before tick " << s.first;
        reach = std::max(reach, s.second);
    }
}

// The reader itself must reject what a player would choke on.
TEST(CmfReader, RejectsBrokenMusic) {
    struct Case {
        std::vector<uint8_t> bytes;
        const char* fault;
    };
    const Case cases[] = {
        {{0x00, 0x40, 0x64}, "data byte with no running status"},
        {{0x80, 0x80, 0x80, 0x80, 0x00, 0x90, 0x40, 0x64}, "variable-length quantity longer than 4 bytes"},
        {{0x00, 0x90, 0x40, 0x64, 0x00, 0xFF, 0x2F, 0x00}, "notes never end"},
        {{0x00, 0x90, 0x40, 0x00}, "note-off with no note sounding"},
        {{0x00, 0x90, 0x40, 0x64, 0x00, 0xFF, 0x01, 0x00, 0x00, 0x40, 0x00}, "data byte with no running status"},
        {{0x00, 0x90, 0x40}, "music runs past the end of the file"},
        {{0x00, 0xF4}, "undefined status byte"},
    };
    for (const Case& c : cases) {
        MusicBlock m = readMusic(c.bytes, 0);
        EXPECT_NE(m.error.find(c.fault), std::string::npos) << "expected '" << c.fault << "', got '" << m.error << "'";
    }
    MusicBlock good = readMusic({0x00, 0x90, 0x40, 0x64, 0x83, 0x00, 0x40, 0x00, 0x00, 0xFF, 0x2F, 0x00}, 0);
    EXPECT_EQ(good.error, "");
    ASSERT_EQ(good.notes.size(), 1u);
    EXPECT_EQ(good.notes[0].offTick, 384u);
    EXPECT_EQ(good.endOffset, 12u);
}

}  // namespace
}  // namespace songtest
