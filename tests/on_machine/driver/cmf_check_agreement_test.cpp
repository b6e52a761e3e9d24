// SPDX-License-Identifier: MIT
// The kit's CMF check and the driver agree: over the driver's corpus, the
// kit's song corpus, the kit's conversions of its MIDI files and the shipped
// song, each also cut short and with its clock changed, `checkCmf` accepts a
// file exactly when the driver, started as the loader starts a song, plays it
// as written to its end-of-track event, and then gives the length the driver
// took.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "host/assetkit/midi_to_cmf.h"
#include "host/assetkit/song_import.h"
#include "program/sound/cmf_format.h"
#include "tests/on_machine/driver/driver_rig.h"

namespace {

namespace fs = std::filesystem;
using namespace sound::cmf;

fs::path sourceDir() {
    const char* root = std::getenv("LOADER_SOURCE_DIR");
    return fs::path(root ? root : ".");
}

std::vector<uint8_t> readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Song {
    std::string name;
    std::vector<uint8_t> bytes;
};

uint16_t word(const std::vector<uint8_t>& b, size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }

// What the driver did with a song: whether it played the file as written to
// its end, how long that took, and if not, why.
struct Played {
    bool asWritten = false;
    double seconds = 0;
    std::string why;
};

constexpr double longestReplaySeconds = 100;

Played playOnDriver(const std::vector<uint8_t>& song) {
    Played out;
    driver_test::DriverRig rig;
    if (rig.start() != 1) return out.why = "the driver did not start", out;
    rig.call(1, driver_test::statusByteAddress.offset, driver_test::statusByteAddress.segment);
    const platform::FarPtr at{0, driver_test::songSegment};
    const uint32_t base = machine::linearAddress(at.segment, 0);
    for (size_t i = 0; i < song.size(); ++i) rig.m.memory().write8(base + static_cast<uint32_t>(i), song[i]);
    const auto clock = static_cast<int16_t>(word(song, ticksPerSecondField));
    const uint16_t musicOffset = word(song, musicOffsetField);

    driver_test::CheckingBackend& b = rig.backend;
    b.oplBase = static_cast<uint16_t>(rig.m.config().sound.basePort + 8);
    b.watching = true;
    rig.playSong(at);
    const uint32_t divisor = rig.m.pit().channel0Divisor();
    const machine::Nanoseconds step = machine::secondsToNs(0.001), start = rig.m.now();
    double elapsed = 0;
    while (rig.peek(driver_test::statusByteAddress) != 0 && elapsed < longestReplaySeconds) {
        rig.run(step);
        elapsed = static_cast<double>(rig.m.now() - start) / 1e9;
    }
    b.watching = false;
    const uint16_t position = rig.call(13).ax;
    rig.call(-2);

    out.seconds = elapsed;
    if (clock <= 0 || divisor != static_cast<uint32_t>(1193180 / clock))
        return out.why = "the driver runs at another clock than the header's", out;
    if (rig.peek(driver_test::statusByteAddress) != 0) return out.why = "still playing after 100 s", out;
    const bool endEvent = position >= musicOffset + 3u && position <= song.size() && song[position - 3] == metaEvent &&
                          song[position - 2] == metaEndOfTrack;
    if (!endEvent) return out.why = "stopped elsewhere than at an end-of-track event of the file", out;
    for (const driver_test::CheckingBackend::Read& r : b.reads) {
        if (r.linear < base || r.linear >= base + 0x10000) continue;  // the driver's block, the status byte
        const uint32_t first = r.linear - base, end = first + r.bytes;
        if (end > song.size()) return out.why = "read past the end of the file", out;
        if (r.record && first < position && end > musicOffset)
            return out.why = "took music bytes as an instrument record", out;
        if (!r.record && first < musicOffset)
            return out.why = "took instrument or header bytes as music", out;
    }
    if (b.keyOns == 0) return out.why = "sounded no note", out;
    if (elapsed < 1.5 / clock) return out.why = "ended at its first tick", out;
    out.asWritten = true;
    return out;
}

std::vector<Song> table() {
    std::vector<Song> originals;
    for (const char* folder : {"tests/on_machine/driver/corpus", "tests/host/assetkit/song_corpus"}) {
        std::vector<fs::path> files;
        for (const auto& e : fs::directory_iterator(sourceDir() / folder)) files.push_back(e.path());
        std::sort(files.begin(), files.end());
        for (const fs::path& f : files) {
            std::vector<uint8_t> bytes = readFile(f);
            if (f.extension() == ".mid") {
                std::vector<uint8_t> cmf;
                if (assetkit::convertMidiToCmf(f.string(), bytes, assetkit::SongOptions{}, cmf).ok())
                    originals.push_back({f.filename().string() + " converted", cmf});
                continue;
            }
            // The magic tells a CMF file from a MIDI file; the driver never reads it.
            if (bytes.size() >= headerBytes && std::equal(std::begin(magic), std::end(magic), bytes.begin()))
                originals.push_back({f.filename().string(), bytes});
        }
    }
    originals.push_back({"the shipped song", readFile(sourceDir() / "program/assets/data/song.bin")});
    std::vector<Song> out;
    for (const Song& s : originals) {
        out.push_back(s);
        out.push_back({s.name + " less its last byte", {s.bytes.begin(), s.bytes.end() - 1}});
        out.push_back({s.name + " less its last 3 bytes", {s.bytes.begin(), s.bytes.end() - 3}});
        for (int clock : {5000, 10, 500}) {
            Song c{s.name + " at clock " + std::to_string(clock), s.bytes};
            c.bytes[ticksPerSecondField] = static_cast<uint8_t>(clock);
            c.bytes[ticksPerSecondField + 1] = static_cast<uint8_t>(clock >> 8);
            out.push_back(c);
        }
    }
    return out;
}

TEST(CmfCheckAgreesWithTheDriver, OverTheCorporaAndTheirMutations) {
    int accepted = 0, refused = 0;
    for (const Song& song : table()) {
        SCOPED_TRACE(song.name);
        assetkit::CmfFacts facts;
        assetkit::ImportReport report = assetkit::checkCmf(song.name, song.bytes, facts);
        Played played = playOnDriver(song.bytes);
        EXPECT_EQ(report.ok(), played.asWritten) << "check: " << (report.ok() ? "accepted" : report.error)
                                                 << "; driver: " << (played.asWritten ? "played it" : played.why);
        if (!report.ok() || !played.asWritten) {
            ++refused;
            continue;
        }
        ++accepted;
        const double written = static_cast<double>(facts.ticks) / facts.clock;
        // The driver ends within a tick of the end event, on a PIT rate 1,193,180 / divisor a little
        // faster than the header's.
        EXPECT_NEAR(played.seconds, written, 2.0 / facts.clock + 0.002 + written * 1e-3);
    }
    EXPECT_GE(accepted, 6);
    EXPECT_GE(refused, 6);
}

}  // namespace
