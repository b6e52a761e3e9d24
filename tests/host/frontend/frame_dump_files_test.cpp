// SPDX-License-Identifier: MIT
// The frame dump's files: an unchanged picture is the previous file's bytes
// again, not a new encoding; a folder that holds frames already is refused.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "host/frontend/frame_dump.h"
#include "host/frontend/png_writer.h"
#include "tests/host/frontend/loader_process.h"

namespace {

using loader_process::slurp;

machine::Frame filled(uint32_t colour) {
    machine::Frame f;
    f.width = 4;
    f.height = 3;
    f.pixels.assign(12, colour);
    return f;
}

TEST(FrameDumpFiles, AnUnchangedPictureIsThePreviousFilesBytes) {
    std::string dir = loader_process::makeFolder("frame_dump_files");
    file_output::OutputGroup group;
    frontend::FrameDump dump;
    std::string error;
    ASSERT_TRUE(dump.open(group, dir + "/frames", error)) << error;  // made when missing
    machine::Frame red = filled(0xFF0000), blue = filled(0x0000FF);
    dump.frame(red, true);
    // Told the picture did not change, the dump does not look at the frame again.
    dump.frame(blue, false);
    dump.frame(blue, true);
    EXPECT_FALSE(dump.failed()) << dump.error();
    EXPECT_NE(access((dir + "/frames").c_str(), F_OK), 0) << "the folder before the commit";
    dump.close();
    ASSERT_TRUE(group.commit(error)) << error;
    std::vector<uint8_t> encoded = frontend::encodePng(4, 3, red.pixels.data());
    std::string redPng(encoded.begin(), encoded.end());
    EXPECT_EQ(slurp(dir + "/frames/frame_000001.png"), redPng);
    EXPECT_EQ(slurp(dir + "/frames/frame_000002.png"), redPng);
    EXPECT_NE(slurp(dir + "/frames/frame_000003.png"), redPng);
    EXPECT_EQ(dump.count(), 3u);
    loader_process::removeFolder(dir);
}

TEST(FrameDumpFiles, AFolderWithFramesOfAnotherRunIsRefused) {
    std::string dir = loader_process::makeFolder("frame_dump_files");
    std::fclose(std::fopen((dir + "/notes.txt").c_str(), "w"));
    file_output::OutputGroup group;
    frontend::FrameDump dump;
    std::string error;
    EXPECT_TRUE(dump.open(group, dir, error)) << "other files are no frames: " << error;
    group.abandon();
    std::fclose(std::fopen((dir + "/frame_000042.png").c_str(), "w"));
    frontend::FrameDump again;
    EXPECT_FALSE(again.open(group, dir, error));
    EXPECT_NE(error.find("already holds frames of another run (frame_000042.png)"), std::string::npos) << error;
    EXPECT_FALSE(again.open(group, dir + "/notes.txt", error));
    EXPECT_NE(error.find("not a folder"), std::string::npos) << error;
    loader_process::removeFolder(dir);
}

}  // namespace
