// SPDX-License-Identifier: MIT
// The loader stopped from outside, as a user stops it: Ctrl+C typed in its
// terminal, the terminal closed, signals from other programs, a signal in
// the first milliseconds. Whatever stops a run, its outputs are completed and
// no temporary file is left.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include "tests/host/frontend/loader_process.h"

namespace {

using namespace loader_process;

class Signals : public ::testing::Test {
protected:
    void SetUp() override {
        dir = makeFolder("loader_signals");
        ASSERT_FALSE(dir.empty());
    }
    void TearDown() override { removeFolder(dir); }
    long sizeOf(const std::string& name) {
        struct stat st;
        return stat((dir + "/" + name).c_str(), &st) == 0 ? st.st_size : -1;
    }
    // A run that would go on for a long while: the show with its song, Escape never pressed.
    std::vector<std::string> longRun(std::vector<std::string> outputs) {
        std::vector<std::string> args = {"--headless", "--keys", "a@1000000", "--max-time", "1000000"};
        args.insert(args.end(), outputs.begin(), outputs.end());
        return args;
    }
    std::string dir;
};

bool haveFfmpeg() { return std::system("command -v ffmpeg >/dev/null && command -v ffprobe >/dev/null") == 0; }

TEST_F(Signals, CtrlCInTheTerminalDuringRecordFinishesTheVideo) {
    if (!haveFfmpeg()) GTEST_SKIP() << "needs ffmpeg and ffprobe (scripts/deps.sh installs them)";
    Child loader(dir, longRun({"--record", dir + "/r.mp4", "--wav", dir + "/r.wav"}), {}, true);
    // Once the encoder has frames, Ctrl+C as the terminal sends it: to the
    // whole foreground process group.
    ASSERT_TRUE(waitFor([&] {
        for (const std::string& name : filesIn(dir)) {
            if (name.find(".video.") != std::string::npos && sizeOf(name) > 10000) return true;
        }
        return false;
    })) << "the recording did not start";
    loader.type("\x03");
    Outcome r = loader.wait();
    EXPECT_EQ(r.status, 4) << r.err;
    EXPECT_NE(r.err.find("interrupted (SIGINT)"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("ffmpeg"), std::string::npos) << r.err;
    std::string probe = dir + "/probe.txt";
    ASSERT_EQ(std::system(("ffprobe -v error -show_entries stream=codec_type -of csv=p=0 " + quote(dir + "/r.mp4") +
                           " >" + quote(probe))
                              .c_str()),
              0);
    EXPECT_EQ(slurp(probe), "video\naudio\n");
    EXPECT_FALSE(anyPartFile(dir));
}

TEST_F(Signals, EveryStopSignalCompletesTheOutputs) {
    struct Case {
        const char* name;
        int signal;  // 0: the terminal is closed
    };
    const Case cases[] = {{"terminal closed", 0}, {"SIGHUP", SIGHUP},   {"SIGTERM", SIGTERM},
                          {"SIGUSR1", SIGUSR1},   {"SIGUSR2", SIGUSR2}, {"SIGALRM", SIGALRM}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Child loader(
            dir, longRun({"--wav", dir + "/s.wav", "--trace", dir + "/t.txt", "--screenshot", dir + "/s.png@100000"}),
            {}, true);
        // The run is under way once the sound has reached its file.
        ASSERT_TRUE(waitFor([&] {
            for (const std::string& name : filesIn(dir)) {
                if (name.rfind("s.wav.", 0) == 0 && sizeOf(name) > 100000) return true;
            }
            return false;
        }));
        if (c.signal) kill(loader.pid(), c.signal);
        else loader.hangUp();
        Outcome r = loader.wait();
        EXPECT_EQ(r.status, 4) << r.err;
        EXPECT_EQ(r.signal, 0);
        EXPECT_GT(sizeOf("s.wav"), 100000);
        EXPECT_GT(sizeOf("t.txt"), 0);
        EXPECT_GT(sizeOf("s.png"), 0);
        EXPECT_FALSE(anyPartFile(dir));
        for (const char* name : {"s.wav", "t.txt", "s.png"}) std::remove((dir + "/" + name).c_str());
    }
}

TEST_F(Signals, ASignalInTheFirstMillisecondsLeavesNoHalfWrittenFile) {
    // Before the handlers are in place the signal may still end the process,
    // but then nothing was created yet.
    // Starting ffmpeg for --record takes a while after the first files exist.
    std::vector<std::string> outputs = {"--wav",        dir + "/s.wav",        "--trace",  dir + "/t.txt",
                                        "--screenshot", dir + "/s.png@100000", "--frames", dir + "/frames"};
    if (haveFfmpeg()) outputs.insert(outputs.end(), {"--record", dir + "/r.mkv"});
    for (int delayMs : {0, 1, 2, 3, 5, 8, 13, 21, 34, 55, 89, 144}) {
        SCOPED_TRACE(delayMs);
        Child loader(dir, longRun(outputs));
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        kill(loader.pid(), SIGTERM);
        Outcome r = loader.wait();
        EXPECT_FALSE(anyPartFile(dir)) << testing::PrintToString(filesIn(dir));
        if (r.signal == SIGTERM) {
            EXPECT_EQ(filesIn(dir), std::vector<std::string>{}) << "killed with files made";
        } else {
            EXPECT_EQ(r.status, 4) << r.err;
            EXPECT_GE(sizeOf("s.wav"), 44);
            EXPECT_GE(sizeOf("s.png"), 0);
        }
        std::system(("rm -rf " + quote(dir) + "/*").c_str());
    }
}

}  // namespace
