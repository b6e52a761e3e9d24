// SPDX-License-Identifier: MIT
// png_to_picture on PNGs that are not an indexed 640x480: they are scaled to
// fit with their aspect kept, reduced to entries 0-233 with dithering, and
// entries 234-249 carry the cycling ramp.
#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/assetkit/picture_import.h"
#include "tests/host/assetkit/test_media.h"
#include "tests/host/assetkit/tool_runner.h"

namespace {

using namespace asset_tools;
using test_media::Rgba;
using test_media::writeImage;
namespace fs = std::filesystem;

struct Converted {
    std::vector<unsigned char> pixels, palette;
    // What the VGA shows for a pixel, 8 bits a channel.
    int shown(int x, int y, int channel) const {
        return assetkit::dacLevelOnScreen(palette[3 * pixels[static_cast<size_t>(y) * 640 + x] + channel]);
    }
};

Converted convert(const fs::path& dir, std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {(dir / "in.png").string(), (dir / "picture.bin").string(),
                                     (dir / "palette.bin").string()};
    args.insert(args.end(), extra.begin(), extra.end());
    Outcome out = runTool("png_to_picture", args);
    EXPECT_EQ(out.exitCode, 0) << out.errors;
    return {readBytes(dir / "picture.bin"), readBytes(dir / "palette.bin")};
}

TEST(PictureConversion, ScalesIntoTheScreenKeepingTheAspect) {
    struct Case {
        const char* name;
        int width, height, colourType, bitDepth;
        int left, top, right, bottom;  // the picture's part of the screen, right and bottom exclusive
    };
    const Case cases[] = {
        {"RGB at 640x480", 640, 480, PNG_COLOR_TYPE_RGB, 8, 0, 0, 640, 480},
        {"grey at 320x240, enlarged", 320, 240, PNG_COLOR_TYPE_GRAY, 8, 0, 0, 640, 480},
        {"RGBA, 16-bit, wide 1280x480: bars above and below", 1280, 480, PNG_COLOR_TYPE_RGB_ALPHA, 16, 0, 120, 640,
         360},
        {"grey with alpha, tall 300x600: bars left and right", 300, 600, PNG_COLOR_TYPE_GRAY_ALPHA, 8, 200, 0, 440,
         480},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path dir = freshFolder();
        // Mid grey everywhere: what lies outside the picture's part is the bars' black.
        writeImage(dir / "in.png", c.width, c.height, c.colourType, c.bitDepth, [](int, int) {
            return Rgba{128, 128, 128};
        });
        Converted out = convert(dir);
        ASSERT_EQ(out.pixels.size(), size_t{307200});
        ASSERT_EQ(out.palette.size(), size_t{768});
        for (int y = 0; y < 480; y += 3) {
            for (int x = 0; x < 640; x += 3) {
                bool inside = x >= c.left && x < c.right && y >= c.top && y < c.bottom;
                int shown = out.shown(x, y, 1);
                if (inside) ASSERT_NEAR(shown, 128, 6) << "(" << x << ", " << y << ")";
                else ASSERT_EQ(shown, 0) << "(" << x << ", " << y << ")";
            }
        }
    }
}

TEST(PictureConversion, KeepsEachChannelItsOwnOpaqueOrLaidOverBlack) {
    // Red, green and blue apart, so that channels changing places shows.
    struct Case {
        const char* name;
        int alpha;
        int shown[3];  // laid over black: each channel times alpha / 255
    };
    const Case cases[] = {
        {"opaque", 255, {200, 120, 40}},
        {"half translucent", 128, {100, 60, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path dir = freshFolder();
        writeImage(dir / "in.png", 320, 240, PNG_COLOR_TYPE_RGB_ALPHA, 8,
                   [&c](int, int) { return Rgba{200, 120, 40, c.alpha}; });
        Converted out = convert(dir, {"--cycle", "none"});
        for (int channel = 0; channel < 3; ++channel) {
            double sum = 0;
            for (int y = 200; y < 216; ++y)
                for (int x = 300; x < 316; ++x) sum += out.shown(x, y, channel);
            EXPECT_NEAR(sum / 256, c.shown[channel], 4.0) << "channel " << channel;
        }
    }
}

TEST(PictureConversion, DithersAGradientToItsOwnLevelsAndNeverClips) {
    fs::path dir = freshFolder();
    // Left to right from black to white; top half grey, bottom half a red ramp on full green.
    writeImage(dir / "in.png", 640, 480, PNG_COLOR_TYPE_RGB, 8, [](int x, int y) {
        int v = x * 255 / 639;
        return y < 240 ? Rgba{v, v, v} : Rgba{v, 255, 0};
    });
    Converted out = convert(dir, {"--cycle", "none"});  // every pixel still: all of them dithered
    for (size_t i = 0; i < out.pixels.size(); ++i) ASSERT_LT(out.pixels[i], 234) << "pixel " << i;
    for (size_t i = 0; i < out.palette.size(); ++i) ASSERT_LE(out.palette[i], 63) << "palette byte " << i;
    // Averaged over a 16x16 block, the dithered colour is the gradient's.
    for (int bx = 0; bx < 640; bx += 16) {
        for (int by : {100, 340}) {
            double sum = 0, want = 0;
            for (int y = by; y < by + 16; ++y)
                for (int x = bx; x < bx + 16; ++x) sum += out.shown(x, y, 0), want += x * 255 / 639;
            ASSERT_NEAR(sum / 256, want / 256, 4.0) << "block at (" << bx << ", " << by << ")";
        }
    }
    // Full green (255) is DAC level 63, shown as 255: rounded, not cut to 252.
    EXPECT_EQ(out.shown(320, 400, 1), 255);
    EXPECT_EQ(out.shown(639, 100, 0), 255);
}

TEST(PictureConversion, EntriesFromTwoThirtyFourCarryTheRamp) {
    struct Case {
        const char* name;
        std::vector<std::string> extra;
        int from[3], to[3];  // 8-bit
    };
    const Case cases[] = {
        {"default, with nothing flowing", {"--cycle", "none"}, {0x00, 0x0C, 0x30}, {0x90, 0xFF, 0xFF}},
        {"chosen", {"--ramp", "ff0000:ffff80"}, {0xFF, 0x00, 0x00}, {0xFF, 0xFF, 0x80}},
        {"chosen, with nothing flowing", {"--ramp", "ff0000:ffff80", "--cycle", "none"}, {0xFF, 0x00, 0x00},
         {0xFF, 0xFF, 0x80}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path dir = freshFolder();
        writeImage(dir / "in.png", 64, 48, PNG_COLOR_TYPE_RGB, 8, [](int x, int y) { return Rgba{x * 4, y * 5, 90}; });
        Converted out = convert(dir, c.extra);
        for (int channel = 0; channel < 3; ++channel) {
            EXPECT_EQ(out.palette[3 * 234 + channel], assetkit::nearestDacLevel(static_cast<uint8_t>(c.from[channel])));
            EXPECT_EQ(out.palette[3 * 242 + channel], assetkit::nearestDacLevel(static_cast<uint8_t>(c.to[channel])));
            // Up over 234-242 and back over 243-249: entry 242 + k equals 242 - k.
            for (int k = 1; k <= 7; ++k)
                EXPECT_EQ(out.palette[3 * (242 + k) + channel], out.palette[3 * (242 - k) + channel]) << "k " << k;
        }
        for (size_t i = 3 * 250; i < 768; ++i) EXPECT_EQ(out.palette[i], 0) << "byte " << i;
    }
    fs::path dir = freshFolder();
    writeImage(dir / "in.png", 8, 8, PNG_COLOR_TYPE_RGB, 8, [](int, int) { return Rgba{1, 2, 3}; });
    Outcome bad = runTool("png_to_picture", {(dir / "in.png").string(), (dir / "picture.bin").string(),
                                             (dir / "palette.bin").string(), "--ramp", "red:blue"});
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_NE(bad.errors.find("two hex colours"), std::string::npos) << bad.errors;
    EXPECT_FALSE(fs::exists(dir / "picture.bin"));
}

}  // namespace
