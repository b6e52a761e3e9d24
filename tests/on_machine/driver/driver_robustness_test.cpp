// SPDX-License-Identifier: MIT
// Malformed songs: the corpus in tests/on_machine/driver/corpus and deterministic
// mutations of it, each played with every far access checked.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "program/assets/assets.h"
#include "tests/on_machine/driver/driver_rig.h"

namespace {

// The corpus is looked for under LOADER_SOURCE_DIR, or under the current directory when that is
// not set. A missing directory makes directory_iterator throw, so the test fails.
std::vector<std::vector<uint8_t>> loadCorpus() {
    const char* root = std::getenv("LOADER_SOURCE_DIR");
    std::filesystem::path dir = std::filesystem::path(root ? root : ".") / "tests/on_machine/driver/corpus";
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::directory_iterator(dir)) files.push_back(e.path());
    // directory_iterator gives files in no set order. The mutation test picks a song by its index,
    // so without the sort the fixed seed could give other rounds elsewhere.
    std::sort(files.begin(), files.end());
    std::vector<std::vector<uint8_t>> out;
    for (const auto& f : files) {
        std::ifstream in(f, std::ios::binary);
        out.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return out;
}

// No problems give an empty string, so comparing with "" prints the problems themselves when a
// test fails.
std::string joined(const std::vector<std::string>& problems) {
    std::string s;
    for (const auto& p : problems) s += p + "; ";
    return s;
}

TEST(DriverRobustness, CorpusPlaysWithinItsRegions) {
    auto corpus = loadCorpus();
    ASSERT_GE(corpus.size(), 4u);
    for (size_t i = 0; i < corpus.size(); ++i) {
        EXPECT_EQ(joined(driver_test::replaySong(corpus[i], 1.0)), "") << "corpus file " << i;
    }
}

// A small fixed-seed generator: the same mutations on every run.
struct Lcg {
    uint32_t s;
    uint32_t next() { return s = s * 1664525u + 1013904223u; }
    // The shift drops the low bits, which repeat soonest in a generator modulo 2^32: with this odd
    // multiplier and odd increment the lowest bit just alternates. n must not be 0.
    uint32_t below(uint32_t n) { return (next() >> 8) % n; }
};

TEST(DriverRobustness, MutatedSongsPlayWithinTheirRegions) {
    auto corpus = loadCorpus();
    ASSERT_FALSE(corpus.empty());
    Lcg rng{20240601u};
    for (int round = 0; round < 120; ++round) {
        std::vector<uint8_t> song = corpus[rng.below(static_cast<uint32_t>(corpus.size()))];
        int edits = 1 + static_cast<int>(rng.below(12));
        // An erase can take the last byte, and below(0) would divide by zero, so an emptied song
        // ends its edits early.
        for (int e = 0; e < edits && !song.empty(); ++e) {
            size_t at = rng.below(static_cast<uint32_t>(song.size()));
            switch (rng.below(6)) {
                case 0: song[at] ^= static_cast<uint8_t>(1u << rng.below(8)); break;
                case 1: song[at] = static_cast<uint8_t>(rng.next() >> 24); break;
                case 2: song[at] = std::array<uint8_t, 6>{0x00, 0x7F, 0x80, 0xFF, 0xF0, 0xC0}[rng.below(6)]; break;
                case 3: song.insert(song.begin() + static_cast<long>(at), 0x00); break;
                case 4: song.erase(song.begin() + static_cast<long>(at)); break;
                // Cuts the song at a random place but leaves at least 0x28 bytes, the header's
                // length: at = 0x100 leaves 0x100 bytes, at = 0x10 leaves 0x28. A song already
                // shorter is padded with zeros.
                default: song.resize(std::max<size_t>(0x28, at)); break;
            }
        }
        EXPECT_EQ(joined(driver_test::replaySong(song, 0.4)), "") << "round " << round;
    }
}

}  // namespace

namespace {

// The checker itself: a song read from a region it was not told of is seen.
TEST(DriverRobustness, CheckerReportsReadsOutsideTheAllowedRegions) {
    driver_test::DriverRig rig;
    ASSERT_EQ(rig.start(), 1);
    auto song = driver_test::makeCmf({}, {0x00, 0x90, 60, 0x7F, 0x01, 0xFF, 0x2F, 0x00});
    platform::FarPtr at = rig.placeAtSegmentEnd(song, driver_test::songSegment);
    // 332 paragraphs of 16 bytes are 5,312 bytes, for the driver's block. The song's segment is
    // left out, so reading the song must be recorded.
    rig.backend.allow(rig.entry(), 332 * 16);
    rig.backend.checking = true;
    rig.playSong(at);
    rig.run(50 * machine::nsPerMillisecond);
    EXPECT_FALSE(rig.backend.violations.empty());
}

}  // namespace

namespace {

TEST(DriverRobustness, TheShowsSongPlaysWithinItsRegions) {
    std::vector<uint8_t> song(assets::cmfSong, assets::cmfSong + assets::cmfSongBytes);
    EXPECT_EQ(joined(driver_test::replaySong(song, 3.0)), "");
}

}  // namespace
