// SPDX-License-Identifier: MIT
// The picture's front door: every format a person may have (each fixture
// written here by libvips or by hand), EXIF orientation, the first frame of
// an animation, a drawing drawn at the size it is shown; the 40-million-pixel
// cap checked from each format's header before a pixel is decoded; files that
// are no picture refused as what they are.
#include <gtest/gtest.h>
#include <vips/vips.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "host/assetkit/picture_import.h"
#include "tests/host/assetkit/test_media.h"
#include "tests/host/assetkit/tool_runner.h"
#include "tests/support/media/media_files.h"
#include "tool_runner.h"

namespace {

using namespace asset_tools;
namespace fs = std::filesystem;

using Colour = std::array<int, 3>;
constexpr Colour red{255, 0, 0}, green{0, 255, 0}, blue{0, 0, 255}, white{255, 255, 255}, black{0, 0, 0};

// 64x48 in four quadrants: red, green above; blue, white below.
Colour quadrant(int x, int y, int width, int height) {
    bool right = x >= width / 2, bottom = y >= height / 2;
    return bottom ? (right ? white : blue) : (right ? green : red);
}

struct VipsStarted {
    VipsStarted() { EXPECT_EQ(VIPS_INIT("test"), 0); }
};

// The quadrants (over `frames` frames, the later ones black) saved by libvips
// in the format its suffix names: ".jpg", ".gif", ".webp", ".tif", ".heic", or
// ".bmp" and ".tga" through ImageMagick. `orientation` goes into EXIF.
std::string encoded(const std::string& suffix, int width, int height, int orientation = 1, int frames = 1) {
    static VipsStarted started;
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * frames * 3, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c) rgb[(static_cast<size_t>(y) * width + x) * 3 + c] = static_cast<uint8_t>(
                quadrant(x, y, width, height)[c]);
    VipsImage* image = vips_image_new_from_memory_copy(rgb.data(), rgb.size(), width, height * frames, 3,
                                                       VIPS_FORMAT_UCHAR);
    vips_image_set_int(image, VIPS_META_ORIENTATION, orientation);
    if (frames > 1) vips_image_set_int(image, VIPS_META_PAGE_HEIGHT, height);
    void* bytes = nullptr;
    size_t size = 0;
    int status = suffix == ".bmp" || suffix == ".tga"
                     ? vips_magicksave_buffer(image, &bytes, &size, "format", suffix.c_str() + 1, nullptr)
                     : vips_image_write_to_buffer(image, (suffix + (suffix == ".gif" ? "" : "[Q=95]")).c_str(), &bytes, &size, nullptr);
    g_object_unref(image);
    EXPECT_EQ(status, 0) << suffix << ": " << vips_error_buffer();
    std::string out(static_cast<const char*>(bytes), size);
    g_free(bytes);
    return out;
}

struct Shown {
    std::vector<uint8_t> rgb;
    int width = 0, height = 0;
    Colour at(int x, int y) const {
        const uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
        return {p[0], p[1], p[2]};
    }
};

// png_to_picture on `file`, and its preview: what the loader shows.
Shown converted(const fs::path& dir, const std::string& name, const std::string& file, Outcome& out) {
    writeBytes(dir / name, file);
    out = runTool("png_to_picture", {(dir / name).string(), (dir / "picture.bin").string(),
                                     (dir / "palette.bin").string(), "--preview", (dir / "shown.png").string()});
    Shown shown;
    media::RgbImage image;
    std::string error;
    if (out.exitCode == 0 && media::readPng(dir / "shown.png", image, error))
        shown = {std::move(image.rgb), image.width, image.height};
    return shown;
}

void expectNear(const Colour& got, const Colour& want, int tolerance, const std::string& where) {
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[c], want[c], tolerance) << where << ", channel " << c;
}

TEST(PictureFormats, EveryFormatGivesThePictureItHolds) {
    const char* const svg =
        "<?xml version=\"1.0\"?>\n<!-- four quadrants -->\n"
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" height=\"3\">"
        "<rect width=\"2\" height=\"1.5\" fill=\"#f00\"/><rect x=\"2\" width=\"2\" height=\"1.5\" fill=\"#0f0\"/>"
        "<rect y=\"1.5\" width=\"2\" height=\"1.5\" fill=\"#00f\"/>"
        "<rect x=\"2\" y=\"1.5\" width=\"2\" height=\"1.5\" fill=\"#fff\"/></svg>\n";
    struct Case {
        const char* name;
        std::string file;
        int tolerance;  // lossy formats come back near their colours
        const char* described;
    };
    const std::vector<Case> cases = {
        {"photo.jpg", encoded(".jpg", 64, 48), 40, "64x48 JPEG"},
        {"anim.gif", encoded(".gif", 64, 48, 1, 2), 8, "64x48 GIF"},  // the first of two frames
        {"pic.webp", encoded(".webp", 64, 48), 40, "64x48 WebP"},
        {"pic.bmp", encoded(".bmp", 64, 48), 8, "64x48 BMP"},
        {"pic.tga", encoded(".tga", 64, 48), 8, "64x48 TGA"},
        {"drawing.svg", svg, 8, "4x3 SVG, drawn at 640x480"},  // drawn at the screen's size, not enlarged
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path dir = freshFolder();
        Outcome out;
        Shown shown = converted(dir, c.name, c.file, out);
        ASSERT_EQ(out.exitCode, 0) << out.errors;
        ASSERT_EQ(shown.width, 640);
        // Each quadrant's middle shows its colour.
        for (int y : {120, 360})
            for (int x : {160, 480})
                expectNear(shown.at(x, y), quadrant(x, y, 640, 480), c.tolerance,
                           "(" + std::to_string(x) + ", " + std::to_string(y) + ")");
        EXPECT_NE(out.output.find(c.described), std::string::npos) << out.output;
    }
}

TEST(PictureFormats, ExifOrientationTurnsThePhotoUpright) {
    struct Case {
        int orientation;
        int width, height;            // of the upright picture on the screen
        Colour topLeft, bottomRight;  // as the camera was held
    };
    const Case cases[] = {
        {1, 640, 480, red, white},
        {3, 640, 480, white, red},  // upside down
        {6, 360, 480, blue, green},  // turned a quarter clockwise: the left column becomes the top row
        {8, 360, 480, green, blue},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("orientation " + std::to_string(c.orientation));
        fs::path dir = freshFolder();
        Outcome out;
        Shown shown = converted(dir, "photo.jpg", encoded(".jpg", 64, 48, c.orientation), out);
        ASSERT_EQ(out.exitCode, 0) << out.errors;
        const int left = (640 - c.width) / 2;
        expectNear(shown.at(left + 20, 20), c.topLeft, 40, "top left");
        expectNear(shown.at(left + c.width - 20, 460), c.bottomRight, 40, "bottom right");
        if (c.width < 640) expectNear(shown.at(10, 240), black, 0, "the bar beside the picture");
        if (c.orientation != 1) {
            EXPECT_NE(out.output.find("turned upright (EXIF orientation " + std::to_string(c.orientation) + ")"),
                      std::string::npos)
                << out.output;
        }
    }
}

// A small file of the format whose header is made to claim `width` x
// `height` pixels: no decoder may allocate for it.
std::string claiming(const std::string& suffix, uint32_t width, uint32_t height) {
    std::string file = encoded(suffix, 16, 16);
    auto put16 = [&file](size_t at, uint32_t v, bool bigEndian) {
        file[at + (bigEndian ? 1 : 0)] = static_cast<char>(v & 0xFF);
        file[at + (bigEndian ? 0 : 1)] = static_cast<char>(v >> 8);
    };
    if (suffix == ".jpg") {
        size_t sof = file.find("\xFF\xC0");
        EXPECT_NE(sof, std::string::npos);
        put16(sof + 5, height, true);
        put16(sof + 7, width, true);
    } else if (suffix == ".gif") {
        put16(6, width, false);  // the logical screen, then the first image's descriptor
        put16(8, height, false);
        size_t descriptor = file.find('\x2C', 13);
        put16(descriptor + 5, width, false);
        put16(descriptor + 7, height, false);
    } else if (suffix == ".bmp") {
        for (int k = 0; k < 4; ++k) file[18 + k] = static_cast<char>(width >> (8 * k));
        for (int k = 0; k < 4; ++k) file[22 + k] = static_cast<char>(height >> (8 * k));
    } else if (suffix == ".tga") {
        put16(12, width, false);
        put16(14, height, false);
    }
    return file;
}

TEST(PictureFormats, TheSizeCapHoldsBeforeAnyPixelIsDecoded) {
    struct Case {
        const char* name;
        std::string file;
    };
    const std::vector<Case> cases = {
        {"huge.jpg", claiming(".jpg", 60000, 60000)},
        {"huge.gif", claiming(".gif", 65535, 65535)},
        {"huge.bmp", claiming(".bmp", 100000, 100000)},
        {"huge.tga", claiming(".tga", 65535, 65535)},
        {"wide.jpg", claiming(".jpg", 65000, 700)},  // 45.5 million pixels: just over the cap
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path dir = freshFolder();
        Outcome out;
        converted(dir, c.name, c.file, out);
        EXPECT_EQ(out.exitCode, 2) << out.errors;
        EXPECT_NE(out.errors.find("too large to convert (at most 40 million pixels"), std::string::npos)
            << out.errors;
        EXPECT_FALSE(fs::exists(dir / "picture.bin"));
    }
}

std::string bytesOf(const fs::path& path) {
    std::vector<unsigned char> bytes = readBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

TEST(PictureFormats, WhatIsNoPictureIsRefusedAsWhatItIs) {
    std::string jpeg = encoded(".jpg", 64, 48);
    struct Case {
        const char* name;
        std::string file;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"song.mid", test_media::midiFile(0, 96, {""}), "is a MIDI song, not a picture"},
        {"song.cmf", test_media::cmfFile(96, 1, std::string("\x00\xFF\x2F\x00", 4)), "is a CMF song, not a picture"},
        {"board.ans", "\x1B[1;31mNeon Harbor\r\n", "is not a picture the kit reads; give a JPEG, PNG"},
        {"half.jpg", jpeg.substr(0, jpeg.size() / 2), "half.jpg"},
        {"broken.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\"><rect", "broken.svg"},
        {"noise.tga", std::string("\0\0\2", 3) + std::string(15, '\0'), "is not a picture the kit reads"},
        // A TIFF or HEIF is told to be saved as PNG or JPEG: a TIFF's strips can
        // ask for gigabytes (the 372-byte file of the picture corpus asked 17 GB).
        {"scan.tif", encoded(".tif", 64, 48), "is a TIFF picture, which the kit does not read; save it as PNG or JPEG"},
        {"phone.heic", encoded(".heic", 64, 48), "is a HEIF picture, which the kit does not read"},
        {"bomb.tif", bytesOf(sourceDir() / "tests/host/assetkit/picture_corpus/10.tif"), "is a TIFF picture"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path dir = freshFolder();
        Outcome out;
        converted(dir, c.name, c.file, out);
        EXPECT_EQ(out.exitCode, 2) << out.errors;
        EXPECT_NE(out.errors.find(c.message), std::string::npos) << out.errors;
        EXPECT_FALSE(fs::exists(dir / "picture.bin"));
    }
}

// The converter behind every decoder: the same pixels handed over directly
// (as the web page's kit hands the browser's) give the same picture as the
// PNG that holds them.
TEST(PictureFormats, TheSamePixelsGiveTheSamePicture) {
    fs::path dir = freshFolder();
    const int width = 300, height = 200;
    auto colour = [](int x, int y) {
        return test_media::Rgba{(x * 7) % 256, (y * 5) % 256, (x + y) % 256, x < 30 ? 128 : 255};
    };
    test_media::writeImage(dir / "in.png", width, height, 6, 8, colour);
    Outcome out = runTool("png_to_picture",
                          {(dir / "in.png").string(), (dir / "picture.bin").string(), (dir / "palette.bin").string()});
    ASSERT_EQ(out.exitCode, 0) << out.errors;

    assetkit::RgbaPixels pixels{width, height, {}};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            test_media::Rgba c = colour(x, y);
            pixels.rgba.insert(pixels.rgba.end(), {static_cast<uint8_t>(c.r), static_cast<uint8_t>(c.g),
                                                   static_cast<uint8_t>(c.b), static_cast<uint8_t>(c.a)});
        }
    }
    assetkit::PictureAsset direct;
    assetkit::ImportReport report = assetkit::convertPicture(pixels, {}, direct);
    ASSERT_TRUE(report.ok()) << report.error;
    EXPECT_EQ(direct.pixels, readBytes(dir / "picture.bin"));
    EXPECT_EQ(direct.palette, readBytes(dir / "palette.bin"));

    // Pixels that do not match their size are refused, not read past.
    pixels.rgba.resize(pixels.rgba.size() - 4);
    EXPECT_FALSE(assetkit::convertPicture(pixels, {}, direct).ok());
}

}  // namespace
