// SPDX-License-Identifier: MIT
// The loader's outputs as a careless or hostile user meets them: names shared
// by two outputs or two runs, links planted at temporary names, devices,
// FIFOs, full disks, closed standard streams, names that say another format,
// and what the files hold (the end screen kept at the end, every container).
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tests/host/frontend/loader_process.h"
#include "tests/support/media/media_files.h"

namespace {

using namespace loader_process;

class Outputs : public ::testing::Test {
protected:
    void SetUp() override {
        dir = makeFolder("loader_outputs");
        ASSERT_FALSE(dir.empty());
    }
    void TearDown() override {
        if (!disk.empty()) umount(disk.c_str());
        removeFolder(dir);
    }
    std::string path(const std::string& name) const { return dir + "/" + name; }
    // A file system of `size` (e.g. "256k"), or empty where this user may not mount one.
    std::string smallDisk(const char* size) {
        std::string point = path("disk");
        mkdir(point.c_str(), 0777);
        if (mount("tmpfs", point.c_str(), "tmpfs", 0, (std::string("size=") + size).c_str()) != 0) return {};
        disk = point;
        return point;
    }
    std::string dir, disk;
};

bool haveFfmpeg() { return std::system("command -v ffmpeg >/dev/null && command -v ffprobe >/dev/null") == 0; }

// The WAV as its header describes it; no samples when it cannot be read.
media::Wav wavOf(const std::string& file) {
    media::Wav wav;
    std::string error;
    EXPECT_TRUE(media::readWav(file, wav, error)) << error;
    return wav;
}

const std::vector<std::string> quick = {"--headless", "--keys", "esc@1", "--sound", "none", "--no-end-screen"};

std::vector<std::string> with(std::vector<std::string> args, const std::vector<std::string>& more) {
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

TEST_F(Outputs, OneFileForTwoOutputsIsRefusedNamingBoth) {
    struct Case {
        std::vector<std::string> args;
        const char* first;
        const char* second;
    };
    const std::vector<Case> cases = {
        {{"--wav", path("same"), "--trace", path("same")}, "--wav", "--trace"},
        {{"--record", path("same.mkv"), "--trace", path("same.mkv")}, "--trace", "--record"},
        {{"--wav", path("x"), "--screenshot", path("x") + "@1"}, "--screenshot", "--wav"},
        {{"--screenshot", path("a.png") + "@1", "--screenshot", path("a.png") + "@2"}, "--screenshot", "--screenshot"},
        {{"--ansi", path("end"), "--wav", dir + "/./end"}, "--wav", "--ansi"},
        {{"--frames", path("f"), "--trace", path("f")}, "--trace", "--frames"},
        {{"--frames", dir, "--screenshot", path("frame_000002.png") + "@1"}, "--frames", "--screenshot"},
        {{"--frames", dir, "--trace", path("frame_000005.png")}, "--frames", "--trace"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[1]);
        Outcome r = run(dir, with(quick, c.args));
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(std::string("both ") + c.first + " and " + c.second), std::string::npos) << r.err;
        EXPECT_EQ(filesIn(dir), std::vector<std::string>{});
    }
}

TEST_F(Outputs, TheSameScreenshotAskedForTwiceIsOneFile) {
    std::vector<std::string> args = quick;
    for (int i = 0; i < 50; ++i) args.insert(args.end(), {"--screenshot", path("same.png") + "@0.7"});
    Outcome r = run(dir, args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(filesIn(dir), std::vector<std::string>{"same.png"});
}

TEST_F(Outputs, TwoRunsOnOneFileEachLeaveAWholeFile) {
    // Runs of different lengths: the file is one of them, whole, never a mix.
    Child shorter(dir,
                  with(quick, {"--wav", path("same.wav"), "--sound", "sb", "--keys", "esc@2", "--max-time", "17"}));
    Child longer(dir + "/..",
                 with(quick, {"--wav", path("same.wav"), "--sound", "sb", "--keys", "esc@3", "--max-time", "18"}));
    Outcome a = shorter.wait(), b = longer.wait();
    EXPECT_EQ(a.status, 0) << a.err;
    EXPECT_EQ(b.status, 0) << b.err;
    media::Wav w = wavOf(path("same.wav"));
    EXPECT_TRUE(w.sizesAgree());
    EXPECT_GT(w.dataBytes, 2u * 49716 * 2);
    EXPECT_FALSE(anyPartFile(dir));
}

TEST_F(Outputs, LinksPlantedAtTemporaryNamesAreNotFollowed) {
    FILE* victim = std::fopen(path("victim").c_str(), "w");
    std::fputs("precious", victim);
    std::fclose(victim);
    for (const char* name : {"out.wav.part", "out.png.part", "out.trace.part"})
        ASSERT_EQ(symlink(path("victim").c_str(), path(name).c_str()), 0);
    Outcome r = run(dir, with(quick, {"--wav", path("out.wav"), "--screenshot", path("out.png") + "@1", "--trace",
                                      path("out.trace")}));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(slurp(path("victim")), "precious");
    for (const char* name : {"out.wav", "out.png", "out.trace"}) {
        struct stat st;
        ASSERT_EQ(lstat(path(name).c_str(), &st), 0) << name;
        EXPECT_TRUE(S_ISREG(st.st_mode)) << name;
    }
}

TEST_F(Outputs, NamesThatCannotBeOutputsAreRefusedBeforeTheRun) {
    ASSERT_EQ(mkfifo(path("fifo").c_str(), 0666), 0);
    FILE* f = std::fopen(path("readonly.wav").c_str(), "w");
    std::fclose(f);
    chmod(path("readonly.wav").c_str(), 0444);
    std::string earlier = path("frames");
    mkdir(earlier.c_str(), 0777);
    std::fclose(std::fopen((earlier + "/frame_000001.png").c_str(), "w"));
    struct Case {
        std::vector<std::string> args;
        const char* mentions;
    };
    const std::vector<Case> cases = {
        // A FIFO nobody reads: refused at once, not waited on.
        {{"--trace", path("fifo")}, "nothing reads the FIFO"},
        {{"--wav", path("readonly.wav")}, "read-only"},
        {{"--trace", path("readonly.wav")}, "read-only"},
        {{"--frames", earlier}, "already holds frames"},
        {{"--wav", path("song.mp3")}, "names another kind of file"},
        {{"--screenshot", path("shot.jpg") + "@1"}, "names another kind of file"},
        {{"--record", path("show.flv")}, ".mp4, .m4v, .mov, .mkv, .webm, .avi"},
        {{"--wav", "--headless"}, "\"--headless\" looks like an option"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[1]);
        Outcome r = run(dir, with(quick, c.args), "", "");
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(c.mentions), std::string::npos) << r.err;
        EXPECT_EQ(filesIn(dir), (std::vector<std::string>{"fifo", "frames", "readonly.wav"}));
        EXPECT_EQ(filesIn(earlier), std::vector<std::string>{"frame_000001.png"});
    }
}

TEST_F(Outputs, WriteErrorsEndTheRunWithTheirReason) {
    Outcome trace = run(dir, with(quick, {"--trace", "/dev/full"}));
    EXPECT_EQ(trace.status, 2);
    EXPECT_NE(trace.err.find("cannot write /dev/full: No space left on device"), std::string::npos) << trace.err;
    // Standard output on a full device: the help, the program's message, the end screen.
    for (std::vector<std::string> args :
         {std::vector<std::string>{"--help"}, std::vector<std::string>{"--version"},
          std::vector<std::string>{"--headless", "--video", "vga"},
          std::vector<std::string>{"--headless", "--keys", "esc@1", "--sound", "none"}}) {
        Outcome full = run(dir, args, "", ">/dev/full");
        EXPECT_EQ(full.status, 2) << args.back();
        EXPECT_NE(full.err.find("to standard output: No space left on device"), std::string::npos) << full.err;
    }

    std::string small = smallDisk("512k");
    if (small.empty()) GTEST_SKIP() << "cannot mount a small file system here";
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> left;  // what stays on the disk
    };
    mkdir((small + "/kept").c_str(), 0777);
    const std::vector<Case> cases = {
        // The frames written before the disk filled are not left behind, in
        // a new folder or in one that was there.
        {{"--frames", small + "/frames"}, {"kept"}},
        {{"--frames", small + "/kept"}, {"kept"}},
        {{"--wav", small + "/s.wav", "--sound", "sb", "--keys", "esc@20"}, {"kept"}},
        {{"--trace", small + "/t.txt", "--keys", "esc@20"}, {"kept"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[1]);
        Outcome r = run(dir, with(quick, c.args));
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find("No space left on device"), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(filesIn(small), c.left);
        EXPECT_EQ(filesIn(small + "/kept"), std::vector<std::string>{});
    }
    // So the next run into the folder is no second run: a short one fits.
    Outcome again = run(dir, {"--headless", "--max-time", "0.4", "--sound", "none", "--no-end-screen", "--frames",
                              small + "/kept"});
    EXPECT_EQ(again.status, 4) << again.err;
    EXPECT_GT(filesIn(small + "/kept").size(), 20u);
}

TEST_F(Outputs, AClosedStandardOutputKeepsTheProgramsTextOutOfTheFiles) {
    Outcome r = run(dir, {"--headless", "--video", "vga", "--trace", path("t.txt")}, "", ">&-");
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(slurp(path("t.txt")).find("It appears"), std::string::npos);
    EXPECT_NE(slurp(path("t.txt")).find("int21"), std::string::npos);
}

TEST_F(Outputs, ANameAsLongAsTheFileSystemAllows) {
    std::string name = std::string(251, 'w') + ".wav";
    Outcome r = run(dir, with(quick, {"--wav", path(name)}));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(wavOf(path(name)).sizesAgree());
}

TEST_F(Outputs, ARecordNameIsAFileNeverAnFfmpegUrl) {
    if (!haveFfmpeg()) GTEST_SKIP() << "needs ffmpeg and ffprobe (scripts/deps.sh installs them)";
    std::FILE* victim = std::fopen(path("victim.mkv").c_str(), "w");
    std::fputs("VICTIM", victim);
    std::fclose(victim);
    // A leading word and colon that ffmpeg takes for one of its protocols:
    // refused with how to name such a file, nothing written anywhere.
    for (const char* name : {"tee:victim.mkv|y.mkv", "md5:victim.mkv", "file:x.mp4", "pipe:1.mp4", "cache:x"}) {
        SCOPED_TRACE(name);
        Outcome r = run(dir, with(quick, {"--hold", "0", "--record", name}), "-C " + quote(dir));
        EXPECT_EQ(r.status, 2);
        std::string protocol(name, std::strchr(name, ':'));
        EXPECT_NE(r.err.find("its " + protocol + " protocol"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("give ./" + std::string(name)), std::string::npos) << r.err;
        EXPECT_EQ(slurp(path("victim.mkv")), "VICTIM");
        EXPECT_EQ(filesIn(dir), std::vector<std::string>{"victim.mkv"});
    }
    // Colons elsewhere, or a protocol's name past ./, are a file's name; a
    // folder with the name of the recording's scratch file is no obstacle,
    // and neither is a name as long as the file system allows (the
    // recording's and the WAV's scratch names are cut to fit).
    mkdir(path("z.mkv.video").c_str(), 0777);
    mkdir(path("z.mkv.audio").c_str(), 0777);
    struct Named {
        std::string video, sound;
    };
    const std::vector<Named> names = {
        {"./pipe:1.mp4", "pipe:2.wav"},
        {"12:30 show.mkv", "12:30 show.wav"},
        {"z.mkv", "z.wav"},
        {std::string(250, 'v') + ".mkv", std::string(250, 'w') + ".wav"},
    };
    for (const Named& n : names) {
        SCOPED_TRACE(n.video.substr(0, 40));
        // Run in the folder, so that the names reach ffmpeg as the user typed them.
        Outcome r = run(dir, with(quick, {"--hold", "0", "--record", n.video, "--wav", n.sound}), "-C " + quote(dir));
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_GT(slurp(path(n.video)).size(), 1000u);
        EXPECT_TRUE(wavOf(path(n.sound)).sizesAgree());
        EXPECT_FALSE(anyPartFile(dir));
    }
    EXPECT_EQ(slurp(path("victim.mkv")), "VICTIM");
    EXPECT_EQ(filesIn(path("z.mkv.video")), std::vector<std::string>{});
}

TEST_F(Outputs, AFolderMovedAwayDuringTheRunReplacesNothing) {
    for (const char* d : {"d1", "d2"}) mkdir(path(d).c_str(), 0777);
    std::FILE* old = std::fopen(path("d1/a.wav").c_str(), "w");
    std::fputs("old sound", old);
    std::fclose(old);
    Child loader(dir, {"--headless", "--keys", "esc@12", "--no-end-screen", "--wav", path("d1/a.wav"), "--trace",
                       path("d2/z.trace")});
    // Once the trace's temporary file is there, its folder goes elsewhere.
    ASSERT_TRUE(waitFor([&] { return anyPartFile(path("d2")); }));
    ASSERT_EQ(rename(path("d2").c_str(), path("moved").c_str()), 0);
    Outcome r = loader.wait();
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("its folder " + path("d2") + " was moved or removed during the run"), std::string::npos)
        << r.err;
    EXPECT_EQ(slurp(path("d1/a.wav")), "old sound");
    EXPECT_EQ(filesIn(path("d1")), std::vector<std::string>{"a.wav"});
    EXPECT_EQ(filesIn(path("moved")), std::vector<std::string>{}) << "the temporary is removed where it went";
}

TEST_F(Outputs, AKilledRunsTemporariesGoWithTheNextRunIntoTheirFolder) {
    const std::string out = path("out"), frames = path("out/frames");
    mkdir(out.c_str(), 0777);
    mkdir(frames.c_str(), 0777);
    Child killed(dir, {"--headless", "--keys", "a@1000000", "--max-time", "1000000", "--wav", out + "/a.wav",
                       "--frames", frames, "--screenshot", out + "/s.png@100000"});
    ASSERT_TRUE(waitFor([&] { return filesIn(frames).size() == 1 && filesIn(out).size() == 3; }));
    const pid_t pid = killed.pid();
    ASSERT_EQ(kill(pid, SIGKILL), 0);
    Outcome k = killed.wait();
    EXPECT_EQ(k.signal, SIGKILL);
    std::vector<std::string> left = filesIn(out);
    ASSERT_EQ(left.size(), 3u);  // the folder, and the temporaries of the WAV and the screenshot
    EXPECT_NE(left[0].find(".loader-" + std::to_string(pid) + "-"), std::string::npos) << left[0];
    // A temporary of a process that still runs stays, whoever made it.
    std::string alive = "x.wav.loader-" + std::to_string(getpid()) + "-abcdefgh.part";
    std::fclose(std::fopen((out + "/" + alive).c_str(), "w"));
    Outcome r = run(dir, with(quick, {"--wav", out + "/b.wav", "--frames", frames}));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(filesIn(out), (std::vector<std::string>{"b.wav", "frames", alive}));
    EXPECT_GT(filesIn(frames).size(), 30u);
    EXPECT_FALSE(anyPartFile(frames));
}

TEST_F(Outputs, TheEndScreenIsHeldInEveryOutputThatFollowsTime) {
    struct Case {
        std::vector<std::string> hold;
        double seconds;
    };
    const std::vector<Case> cases = {{{}, 3}, {{"--hold", "0"}, 0}, {{"--hold", "1.5"}, 1.5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        Outcome r = run(dir, with({"--headless", "--keys", "esc@1", "--max-time", "16", "--no-end-screen", "--wav",
                                   path("s.wav"), "--frames", path("frames"), "--trace", path("t.txt")},
                                  c.hold));
        ASSERT_EQ(r.status, 0) << r.err;
        // The trace ends with the program's last action, before the hold.
        std::string trace = slurp(path("t.txt"));
        ASSERT_GT(trace.size(), 2u);
        double exitTime = std::stod(trace.substr(trace.rfind('\n', trace.size() - 2) + 1));
        media::Wav w = wavOf(path("s.wav"));
        double soundSeconds = w.dataBytes / 2 / 49716.0;
        EXPECT_NEAR(soundSeconds, exitTime + c.seconds, 0.02);
        // The end screen is text mode, 70 frames a second.
        size_t frames = filesIn(path("frames")).size();
        size_t before = static_cast<size_t>(exitTime * 60);
        EXPECT_GE(frames, before + static_cast<size_t>(c.seconds * 70) - 1);
        EXPECT_LE(frames, before + static_cast<size_t>(c.seconds * 70) + 60);
        std::system(("rm -rf " + quote(dir) + "/*").c_str());
    }
}

TEST_F(Outputs, EveryContainerTheNameCanSayIsWritten) {
    if (!haveFfmpeg()) GTEST_SKIP() << "needs ffmpeg and ffprobe (scripts/deps.sh installs them)";
    for (const char* name : {"show.mp4", "show.mkv", "show.webm", "show.avi", "show.MOV"}) {
        SCOPED_TRACE(name);
        Outcome r = run(dir, {"--headless", "--keys", "esc@1", "--max-time", "16", "--no-end-screen", "--hold", "1",
                              "--record", path(name)});
        ASSERT_EQ(r.status, 0) << r.err;
        std::string probe = path("probe.txt");
        ASSERT_EQ(std::system(("ffprobe -v error -show_entries format=duration:stream=codec_type -of csv=p=0 " +
                               quote(path(name)) + " >" + quote(probe))
                                  .c_str()),
                  0);
        std::string text = slurp(probe);
        EXPECT_NE(text.find("video"), std::string::npos) << text;
        EXPECT_NE(text.find("audio"), std::string::npos) << text;
        EXPECT_EQ(filesIn(dir), (std::vector<std::string>{"probe.txt", name}));
        std::system(("rm -rf " + quote(dir) + "/*").c_str());
    }
}

}  // namespace
