// png_to_picture on PNGs that are not an indexed 640x480: they are scaled to
// fit with their aspect kept, reduced to entries 0-233 with dithering, and
// entries 234-249 carry the cycling ramp.
#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "assetkit/picture_import.h"
#include "tool_runner.h"

namespace {

using namespace asset_tools;
namespace fs = std::filesystem;

struct Rgba {
    int r, g, b, a = 255;
};

// A PNG of any colour type and depth whose pixels `colour` gives (8-bit values,
// repeated into both bytes of a 16-bit sample).
void writeImage(const fs::path& path, int width, int height, int colourType, int bitDepth,
                const std::function<Rgba(int, int)>& colour) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    ASSERT_EQ(setjmp(png_jmpbuf(png)), 0);
    png_init_io(png, file);
    png_set_IHDR(png, info, width, height, bitDepth, colourType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const bool grey = colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA;
    const bool alpha = colourType == PNG_COLOR_TYPE_RGB_ALPHA || colourType == PNG_COLOR_TYPE_GRAY_ALPHA;
    const int samples = (grey ? 1 : 3) + (alpha ? 1 : 0), bytes = bitDepth / 8;
    std::vector<png_byte> row(static_cast<size_t>(width) * samples * bytes);
    for (int y = 0; y < height; ++y) {
        size_t at = 0;
        for (int x = 0; x < width; ++x) {
            Rgba c = colour(x, y);
            std::vector<int> values = grey ? std::vector<int>{c.r} : std::vector<int>{c.r, c.g, c.b};
            if (alpha) values.push_back(c.a);
            for (int v : values)
                for (int k = 0; k < bytes; ++k) row[at++] = static_cast<png_byte>(v);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
}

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
        {"RGBA, 16-bit, wide 1280x480: bars above and below", 1280, 480, PNG_COLOR_TYPE_RGB_ALPHA, 16, 0, 120, 640, 360},
        {"grey with alpha, tall 300x600: bars left and right", 300, 600, PNG_COLOR_TYPE_GRAY_ALPHA, 8, 200, 0, 440, 480},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path dir = freshFolder();
        // Mid grey everywhere: what lies outside the picture's part is the bars' black.
        writeImage(dir / "in.png", c.width, c.height, c.colourType, c.bitDepth, [](int, int) { return Rgba{128, 128, 128}; });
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

TEST(PictureConversion, DithersAGradientToItsOwnLevelsAndNeverClips) {
    fs::path dir = freshFolder();
    // Left to right from black to white; top half grey, bottom half a red ramp on full green.
    writeImage(dir / "in.png", 640, 480, PNG_COLOR_TYPE_RGB, 8, [](int x, int y) {
        int v = x * 255 / 639;
        return y < 240 ? Rgba{v, v, v} : Rgba{v, 255, 0};
    });
    Converted out = convert(dir);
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
        {"default", {}, {0x00, 0x0C, 0x30}, {0x90, 0xFF, 0xFF}},
        {"chosen", {"--ramp", "ff0000:ffff80"}, {0xFF, 0x00, 0x00}, {0xFF, 0xFF, 0x80}},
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
