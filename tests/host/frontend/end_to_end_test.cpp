// SPDX-License-Identifier: MIT
// The built loader binary, run as a user runs it.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/host/frontend/loader_process.h"

namespace {

struct Outcome {
    int status = -1;
    std::string out, err;
};

using loader_process::quote;
using loader_process::slurp;

class EndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        // The build puts the loader beside the test executables; LOADER_BINARY overrides.
        if (const char* binary = std::getenv("LOADER_BINARY")) {
            loader = binary;
        } else {
            char self[4096];
            ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
            ASSERT_GT(n, 0);
            std::string path(self, static_cast<size_t>(n));
            loader = path.substr(0, path.rfind('/')) + "/loader";
        }
        ASSERT_EQ(access(loader.c_str(), X_OK), 0) << "no loader at " << loader;
        char pattern[] = "/tmp/loader_e2e_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override {
        if (!dir.empty()) std::system(("rm -rf " + quote(dir)).c_str());
    }

    Outcome run(const std::vector<std::string>& args, const std::string& environment = "") {
        // No display: the run is headless whatever the options say.
        loader_process::Outcome r = loader_process::run(dir, args, environment);
        return {r.status, r.out, r.err};
    }
    std::vector<std::string> filesInDir() {
        std::vector<std::string> names;
        std::string listing = dir + "/.listing";
        std::system(("ls -A " + quote(dir) + " > " + quote(listing)).c_str());
        std::string text = slurp(listing);
        std::remove(listing.c_str());
        size_t start = 0;
        for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1) {
            std::string name = text.substr(start, nl - start);
            if (name != ".listing") names.push_back(name);
        }
        return names;
    }

    std::string loader, dir;
};

const std::string noCardMessage =
    " It appears that you do not have a TSENG, TRIDENT, PARADISE,\n\r"
    " OR 100% VESA SUPER VGA video card, which is required for this \n\r"
    " awesome loader.  If you do and see this message, please notify\n\r"
    " Copper Surveyor <KeLP> Senior Staff, THANX!!! \n\r";

TEST_F(EndToEnd, PlainVgaPrintsExactlyTheMessageAndExitsOne) {
    // The last --video names the card: no VESA BIOS is left over from an earlier one.
    for (std::vector<std::string> video :
         {std::vector<std::string>{"--video", "vga"}, std::vector<std::string>{"--video", "vesa", "--video", "vga"}}) {
        video.push_back("--headless");
        Outcome r = run(video);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_EQ(r.out, noCardMessage);
    }
}

TEST_F(EndToEnd, BadCommandLinesExitTwoWritingNothing) {
    struct Case {
        std::vector<std::string> args;
        const char* mentions;
    };
    const Case cases[] = {
        {{"--bogus"}, "--bogus"},
        {{"--video", "cga"}, "et4000"},
        {{"--keys", "esc"}, "@TIME"},
        {{"--keys", "nokey@1"}, "nokey"},
        {{"--headless", "--wav", "/nonexistent-dir/x.wav"}, "/nonexistent-dir"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        args.push_back("--screenshot");
        args.push_back(dir + "/never.png@0");
        Outcome r = run(args);
        EXPECT_EQ(r.status, 2) << c.args[0];
        EXPECT_TRUE(r.out.empty()) << c.args[0];
        EXPECT_NE(r.err.find(c.mentions), std::string::npos) << r.err;
        EXPECT_TRUE(filesInDir().empty()) << c.args[0];
    }
}

TEST_F(EndToEnd, OutputsThatCannotBeWrittenAreRefusedBeforeTheRun) {
    struct Case {
        std::vector<std::string> args;
        const char* environment;
        const char* mentions;
    };
    const Case cases[] = {
        // /proc takes no new files whatever its permission bits say.
        {{"--screenshot", "/proc/loader-shot.png@1"}, "", "/proc/loader-shot.png"},
        {{"--frames", "/proc"}, "", "/proc"},
        {{"--trace", "/proc/loader-trace.txt"}, "", "/proc/loader-trace.txt"},
        // Written as NAME.part and renamed: a device in its place would be replaced.
        {{"--wav", "/dev/null"}, "", "not a regular file"},
        {{"--record", "never.mp4"}, "PATH=/nonexistent", "ffmpeg"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        for (std::string& a : args) {
            if (a == "never.mp4") a = dir + "/" + a;
        }
        args.insert(args.end(), {"--headless", "--screenshot", dir + "/never.png@0"});
        Outcome r = run(args, c.environment);
        EXPECT_EQ(r.status, 2) << c.args[1] << ": " << r.err;
        EXPECT_TRUE(r.out.empty()) << c.args[1];
        EXPECT_NE(r.err.find(c.mentions), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << "one message: " << r.err;
        EXPECT_TRUE(filesInDir().empty()) << c.args[1];
    }
}

TEST_F(EndToEnd, ATraceMayGoToADevice) {
    Outcome r = run({"--headless", "--keys", "esc@1", "--max-time", "11", "--sound", "none", "--no-end-screen",
                     "--trace", "/dev/null"});
    EXPECT_EQ(r.status, 0) << r.err;
}

TEST_F(EndToEnd, WithoutAReachableDisplayTheRunIsHeadlessWithANote) {
    struct Case {
        const char* environment;
        const char* mentions;
    };
    // A display nobody serves must not end in a window nobody sees (SDL's offscreen
    // fallback): the run goes headless, presses Escape at 12 s and completes.
    const Case cases[] = {{"", "no display"},
                          {"DISPLAY=:975", "DISPLAY=:975"},
                          // SDL's own invisible drivers, chosen by the environment as CI often does.
                          {"DISPLAY=:975 SDL_VIDEODRIVER=dummy", "SDL_VIDEODRIVER=dummy"},
                          {"DISPLAY=:975 SDL_VIDEODRIVER=offscreen", "SDL_VIDEODRIVER=offscreen"}};
    for (const Case& c : cases) {
        Outcome r = run({"--no-end-screen", "--sound", "none", "--max-time", "20"}, c.environment);
        EXPECT_EQ(r.status, 0) << c.environment << ": " << r.err;
        EXPECT_NE(r.err.find(c.mentions), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("running headless"), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << "one line: " << r.err;
    }
}

TEST_F(EndToEnd, HeadlessRunWritesScreenshotsAndPrintsTheEndScreen) {
    std::string early = dir + "/show.png", late = dir + "/after.png";
    Outcome r = run({"--headless", "--keys", "esc@4", "--max-time", "14", "--screenshot", early + "@3.5",
                     "--screenshot", late + "@1000", "--wav", dir + "/sound.wav"});
    ASSERT_EQ(r.status, 0) << r.err;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, early.c_str()));
    EXPECT_EQ(image.width, 640u);
    EXPECT_EQ(image.height, 480u);
    png_image_free(&image);
    // A moment after the end shows the final text screen.
    png_image final{};
    final.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&final, late.c_str()));
    EXPECT_EQ(final.width, 720u);
    EXPECT_EQ(final.height, 400u);
    png_image_free(&final);
    // Into a file, not a terminal: the text screen as plain text, 25 lines.
    size_t lines = 0;
    for (char c : r.out) lines += c == '\n';
    EXPECT_EQ(lines, 25u);
    EXPECT_EQ(r.out.find('\x1b'), std::string::npos);
    EXPECT_GT(slurp(dir + "/sound.wav").size(), 44u + 49716u * 2 * 4);
}

TEST_F(EndToEnd, NoEndScreenLeavesStandardOutputEmpty) {
    Outcome r = run({"--headless", "--keys", "esc@1", "--max-time", "11", "--no-end-screen", "--sound", "none"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
}

TEST_F(EndToEnd, MaxTimeStopsARunWithExitFour) {
    Outcome r = run({"--headless", "--keys", "a@1", "--max-time", "3"});
    EXPECT_EQ(r.status, 4);
    EXPECT_NE(r.err.find("--max-time reached"), std::string::npos) << r.err;
    // Without --max-time a headless run still ends, and says what its limit was.
    Outcome unbounded = run({"--headless", "--keys", "a@1", "--sound", "none", "--no-end-screen"});
    EXPECT_EQ(unbounded.status, 4);
    EXPECT_NE(unbounded.err.find("a headless run stops after 300 s of virtual time unless --max-time"),
              std::string::npos)
        << unbounded.err;
}

// The card's line out is AC-coupled: the OPL2's offset of about -900 LSB while
// notes sound does not reach the WAV.
TEST_F(EndToEnd, TheWavHasNoDcOffset) {
    Outcome r =
        run({"--headless", "--keys", "esc@10", "--max-time", "25", "--no-end-screen", "--wav", dir + "/song.wav"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string wav = slurp(dir + "/song.wav");
    ASSERT_GT(wav.size(), 44u + 49716u * 2 * 9);
    ASSERT_EQ(wav.compare(36, 4, "data"), 0);
    std::vector<int16_t> samples((wav.size() - 44) / 2);
    std::memcpy(samples.data(), wav.data() + 44, samples.size() * 2);
    double total = 0;
    for (size_t start = 0; start + 49716 <= samples.size(); start += 49716) {
        double second = 0;
        for (size_t i = start; i < start + 49716; ++i) second += samples[i];
        total += second;
        // Each second's mean; the song's own swells leave at most a few dozen LSB.
        EXPECT_LT(std::abs(second / 49716), 200.0) << "second " << start / 49716;
    }
    EXPECT_LT(std::abs(total / static_cast<double>(samples.size())), 20.0);  // about -680 without the coupling
}

}  // namespace
