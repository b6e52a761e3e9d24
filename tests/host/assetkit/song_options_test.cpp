// SPDX-License-Identifier: MIT
// The song's options as the loader and make_loader_exe take them: --save-song
// keeps the CMF the program carries, --song-seconds trims a MIDI song, --drums
// chooses how its percussion plays; a wrong one is refused with nothing
// written.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/assetkit/song_import.h"
#include "tests/host/assetkit/test_media.h"
#include "tests/host/assetkit/tool_runner.h"

namespace {

using namespace asset_tools;
using namespace test_media;
namespace fs = std::filesystem;

fs::path tune() { return sourceDir() / "tests/host/assetkit/own_loader/tune.mid"; }
fs::path cmfSong() { return sourceDir() / "tests/host/assetkit/song_corpus/03_melody.cmf"; }

TEST(SongOptions, SaveSongKeepsTheConvertedSongFromTheLoaderAndTheExeWriter) {
    fs::path dir = freshFolder();
    std::vector<uint8_t> expected;
    assetkit::SongOptions options;
    options.keepSeconds = 5;
    ASSERT_TRUE(assetkit::importSong(tune().string(), options, expected).ok());
    Outcome loader = runTool("loader", {"--headless", "--no-end-screen", "--keys", "esc@1", "--song", tune().string(),
                                        "--song-seconds", "5", "--save-song", (dir / "kept.cmf").string()});
    EXPECT_EQ(loader.exitCode, 0) << loader.errors;
    Outcome exe = runTool("make_loader_exe", {"--song", tune().string(), "--song-seconds", "5", "--save-song",
                                              (dir / "KEPT2.CMF").string(), (dir / "TUNE.EXE").string()});
    EXPECT_EQ(exe.exitCode, 0) << exe.errors;
    for (const char* name : {"kept.cmf", "KEPT2.CMF"}) {
        SCOPED_TRACE(name);
        const std::vector<uint8_t> kept = readBytes(dir / name);
        EXPECT_EQ(kept, expected);
        assetkit::CmfFacts facts;
        ASSERT_TRUE(assetkit::checkCmf(name, kept, facts).ok());
        EXPECT_NEAR(static_cast<double>(facts.ticks) / facts.clock, 5.0, 0.01);
    }
}

TEST(SongOptions, AWrongSongOptionIsRefusedWithNothingWritten) {
    const struct {
        const char* name;
        std::vector<std::string> arguments;  // besides the outputs
        const char* message;
    } cases[] = {
        {"an unknown drum mode", {"--song", tune().string(), "--drums", "loud"}, "--drums takes melodic, rhythm or off"},
        {"drums without a song", {"--drums", "off"}, "give the song with --song"},
        {"seconds without a song", {"--song-seconds", "10"}, "give the song with --song"},
        {"no seconds", {"--song", tune().string(), "--song-seconds", "0"}, "above 0 and at most 86400"},
        {"seconds that are no number", {"--song", tune().string(), "--song-seconds", "10s"}, "above 0"},
        {"a song kept as MIDI", {"--song", tune().string(), "--save-song", "kept.mid"}, "end its name in .cmf"},
        {"a song kept over its input", {"--song", cmfSong().string(), "--save-song", cmfSong().string()},
         "would destroy the input"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path dir = freshFolder();
        std::vector<std::string> args = {"--headless", "--keys", "esc@1", "--wav", (dir / "song.wav").string()};
        for (std::string a : c.arguments) args.push_back(a == "kept.mid" ? (dir / a).string() : a);
        Outcome out = runTool("loader", args);
        EXPECT_EQ(out.exitCode, 2);
        EXPECT_NE(out.errors.find(c.message), std::string::npos) << out.errors;
        EXPECT_TRUE(fs::is_empty(dir)) << "something was written";
    }
}

}  // namespace
