// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/frontend/png_writer.h"
#include "host/frontend/wav_writer.h"
#include "tests/support/media/media_files.h"

namespace {

// Writes real PNG and WAV files and reads them back, pixel by pixel or byte by byte. Every test
// works in its own temporary directory, which SetUp creates and TearDown removes with whatever is
// left in it. The tests hold the writers to one rule: a finished file leaves no .part beside it,
// and a failed or abandoned one leaves nothing under its name. A WAV goes through open, append and
// finish in that order, and its name appears only at finish.
class FileWriters : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the X's in place, so this has to be a writable array.
        char pattern[] = "/tmp/frontend_test_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override { std::system(("rm -rf " + dir).c_str()); }
    bool exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }
    std::string dir;
};

TEST_F(FileWriters, PngReadsBackPixelForPixel) {
    // Not square, so a swapped width and height or a wrong row stride shows.
    const int w = 7, h = 3;
    std::vector<uint32_t> pixels(w * h);
    // The low byte is 3 * i, so no two pixels match and a misplaced one shows. Odd pixels also get
    // a red offset, whose carry the mask drops: i = 1 gives 0x01000203, kept as 0x000203.
    for (int i = 0; i < w * h; ++i) pixels[i] = static_cast<uint32_t>(i * 0x010203 + 0x00FF0000 * (i & 1)) & 0xFFFFFF;
    std::string path = dir + "/shot.png";
    std::string error;
    ASSERT_TRUE(frontend::writePng(path, w, h, pixels.data(), error)) << error;
    media::RgbImage back;
    ASSERT_TRUE(media::readPng(path, back, error)) << error;
    EXPECT_EQ(back.width, w);
    EXPECT_EQ(back.height, h);
    EXPECT_EQ(back.packed(), pixels);
    EXPECT_FALSE(exists(path + ".part"));
}

TEST_F(FileWriters, PngIntoAMissingDirectoryFailsAndLeavesNothing) {
    uint32_t pixel = 0;
    std::string error;
    std::string path = dir + "/missing/shot.png";
    EXPECT_FALSE(frontend::writePng(path, 1, 1, &pixel, error));
    EXPECT_NE(error.find(path), std::string::npos);
    EXPECT_FALSE(exists(path));
}

TEST_F(FileWriters, WavHeaderAndSamples) {
    std::string path = dir + "/sound.wav";
    std::string error;
    {
        frontend::WavWriter wav;
        ASSERT_TRUE(wav.open(path, 49716, error)) << error;
        wav.append({1, -2});
        // An empty batch must add no bytes: 2 + 0 + 3 samples make the 10 data bytes expected
        // below.
        wav.append({});
        wav.append({32767, -32768, 0x1234});
        // Nothing under the name until the file is complete.
        EXPECT_FALSE(exists(path));
        ASSERT_TRUE(wav.finish(error)) << error;
    }
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(bytes.size(), 44u + 10u);
    // WAV fields are little-endian: the rate 49716 is 0xC234, stored as 34 C2 00 00.
    auto u16 = [&](size_t at) { return uint16_t(bytes[at] | bytes[at + 1] << 8); };
    auto u32 = [&](size_t at) { return uint32_t(u16(at)) | uint32_t(u16(at + 2)) << 16; };
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
    // The RIFF size leaves out the first 8 bytes of the file: 54 - 8 = 46.
    EXPECT_EQ(u32(4), 36u + 10u);
    EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(u16(20), 1);       // PCM
    EXPECT_EQ(u16(22), 1);       // mono
    EXPECT_EQ(u32(24), 49716u);  // rate
    EXPECT_EQ(u32(28), 49716u * 2);
    EXPECT_EQ(u16(32), 2);
    EXPECT_EQ(u16(34), 16);
    EXPECT_EQ(std::string(bytes.begin() + 36, bytes.begin() + 40), "data");
    EXPECT_EQ(u32(40), 10u);
    const int16_t want[] = {1, -2, 32767, -32768, 0x1234};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(static_cast<int16_t>(u16(44 + 2 * i)), want[i]);
}

TEST_F(FileWriters, AnAbandonedWavLeavesNothing) {
    std::string path = dir + "/sound.wav";
    std::string error;
    {
        // The scope ends without finish, so the destructor has to discard the partial file.
        frontend::WavWriter wav;
        ASSERT_TRUE(wav.open(path, 49716, error));
        wav.append({1, 2, 3});
    }
    EXPECT_FALSE(exists(path));
    EXPECT_FALSE(exists(path + ".part"));
}

TEST_F(FileWriters, AWavStopsAtWhatItsHeaderCanCount) {
    // The RIFF size is 36 + the data's bytes in 32 bits: the most that fits, in whole samples.
    EXPECT_LE(36 + frontend::wavMaxDataBytes, 0xFFFFFFFFull);
    // One more sample must overflow: 4294967295 - 36 is odd, so the limit is the even number below
    // it, 4294967258.
    EXPECT_GT(36 + frontend::wavMaxDataBytes + 2, 0xFFFFFFFFull);
    EXPECT_EQ(frontend::wavMaxDataBytes % 2, 0u);
    // The same stop, at a limit a test can reach.
    std::string path = dir + "/long.wav";
    std::string error;
    // 20 bytes hold ten samples: the first batch takes seven, the second is cut to three and the
    // third is dropped whole.
    frontend::WavWriter wav(20);
    ASSERT_TRUE(wav.open(path, 10, error)) << error;
    wav.append(std::vector<int16_t>(7, 1));
    EXPECT_FALSE(wav.full());
    wav.append(std::vector<int16_t>(7, 2));
    EXPECT_TRUE(wav.full());
    wav.append(std::vector<int16_t>(7, 3));
    EXPECT_EQ(wav.sampleCount(), 10u);
    EXPECT_NE(wav.fullNote().find("as much as a WAV file can count"), std::string::npos) << wav.fullNote();
    // Reaching the limit is no error; the shortened file still completes.
    ASSERT_TRUE(wav.finish(error)) << error;
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(bytes.size(), 44u + 20u);
    EXPECT_EQ(bytes[4], 36 + 20);
    EXPECT_EQ(bytes[40], 20);
    EXPECT_EQ(bytes[44 + 2 * 9], 2);  // the last sample kept is of the second batch
}

}  // namespace
