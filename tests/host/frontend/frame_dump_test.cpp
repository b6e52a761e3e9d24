// SPDX-License-Identifier: MIT
// The frame dump through the show: every frame written is the picture the
// monitor showed at that retrace, from DOS's text screen through the reveal
// into the colour cycling, however often the picture changes or stays.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "host/frontend/options.h"
#include "host/frontend/run_outputs.h"
#include "host/frontend/session.h"
#include "machine/machine.h"
#include "machine/sound/sound_blaster.h"
#include "machine/vga/frame.h"
#include "machine/vga/vga.h"
#include "tests/support/media/media_files.h"

namespace {

TEST(FrameDump, EveryFrameShowsTheRetraceItWasTakenAt) {
    char pattern[] = "/tmp/loader_frames_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    frontend::Options options;
    options.headless = true;
    options.framesDirectory = dir;
    frontend::RunOutputs outputs;
    std::string error;
    ASSERT_TRUE(outputs.open(options, error)) << error;

    frontend::Session session(options.machine);
    machine::Machine& m = session.machine();
    m.soundBlaster().setAudioWanted(false);
    // What the monitor showed at every seventh retrace, by frame number.
    std::map<uint64_t, machine::Frame> shown;
    uint64_t retraces = 0;
    m.onRetrace = [&] {
        outputs.retrace(m, nullptr);
        if (++retraces % 7 == 0) m.vga().render(shown[retraces]);
    };
    // From the DOS prompt through the reveal into a second of cycling.
    session.stopAt(frontend::defaultProgramStart + 1500 * machine::nsPerMillisecond);
    const frontend::SessionResult result = session.run();
    m.onRetrace = nullptr;
    ASSERT_EQ(result.end, frontend::SessionResult::End::stopped) << result.fault;
    ASSERT_TRUE(outputs.finish(m, error)) << error;

    int graphicsFrames = 0, textFrames = 0, cyclingChanges = 0;
    const machine::Frame* lastGraphics = nullptr;
    for (const auto& [number, want] : shown) {
        char name[32];
        std::snprintf(name, sizeof name, "/frame_%06llu.png", static_cast<unsigned long long>(number));
        media::RgbImage got;
        ASSERT_TRUE(media::readPng(dir + name, got, error)) << error;
        ASSERT_EQ(got.width, want.width) << name;
        ASSERT_EQ(got.height, want.height) << name;
        EXPECT_TRUE(got.packed() == want.pixels) << name << " is not the picture shown at its retrace";
        if (want.width == 640) {
            ++graphicsFrames;
            if (lastGraphics && lastGraphics->pixels != want.pixels) ++cyclingChanges;
            lastGraphics = &want;
        } else {
            ++textFrames;
        }
    }
    EXPECT_GT(textFrames, 0) << "the DOS prompt before the program";
    EXPECT_GT(graphicsFrames, 5) << "the show";
    EXPECT_GT(cyclingChanges, 3) << "the colours moved between the frames checked";
    std::system(("rm -rf " + dir).c_str());
}

}  // namespace
