// SPDX-License-Identifier: MIT
// png_to_picture: what it accepts, how it converts, and that a bad input
// leaves an existing output alone.
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <vector>

#include "tests/host/assetkit/tool_runner.h"

namespace {

using namespace asset_tools;
namespace fs = std::filesystem;

// Each test builds or borrows an input PNG in a folder of its own, runs the converter on it as a
// program, and judges it by exit code, error text and the bytes of the two output files. This
// struct describes a synthetic input: the defaults give a full 640x480, 8-bit, 256-colour picture,
// and a test names just what differs. Designated initialisers must follow declaration order, so
// moving a field breaks the callers.
struct PngShape {
    int width = 640, height = 480;
    int colourType = PNG_COLOR_TYPE_PALETTE;
    int bitDepth = 8;
    int paletteSize = 256;
    int pixelValue = 0;  // every pixel's index (or grey level)
};

// Writes a picture of one flat value. A libpng error jumps back to the setjmp, which then returns
// non-zero, so the ASSERT fails and ends this helper; the calling test itself carries on.
void writePng(const fs::path& path, const PngShape& shape) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    ASSERT_EQ(setjmp(png_jmpbuf(png)), 0);
    png_init_io(png, file);
    png_set_check_for_invalid_index(png, 0);  // let the test write indices past the palette
    png_set_IHDR(png, info, shape.width, shape.height, shape.bitDepth, shape.colourType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> colours(shape.paletteSize);
    // The casts wrap modulo 256: entry 9 is (9, 246, 63), while entry 37 has blue 259 - 256 = 3.
    // For an RGB picture the table is built but not written.
    for (int k = 0; k < shape.paletteSize; ++k)
        colours[k] = {static_cast<png_byte>(k), static_cast<png_byte>(255 - k), static_cast<png_byte>(k * 7)};
    if (shape.colourType == PNG_COLOR_TYPE_PALETTE) png_set_PLTE(png, info, colours.data(), shape.paletteSize);
    png_write_info(png, info);
    // Rows hold one byte per pixel, and packing squeezes them to the file's depth, keeping the low
    // bits. It has to follow png_write_info, which resets the row depth to that of the header.
    if (shape.bitDepth < 8) png_set_packing(png);
    int channels = shape.colourType == PNG_COLOR_TYPE_RGB ? 3 : 1;
    std::vector<png_byte> row(static_cast<size_t>(shape.width) * channels, static_cast<png_byte>(shape.pixelValue));
    for (int y = 0; y < shape.height; ++y) png_write_row(png, row.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
}

TEST(PngToPicture, RejectsMalformedInputAndKeepsTheOldOutputs) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;  // writes the input file (or not)
        // Just a part of the expected error text; the check below searches for it anywhere in the
        // tool's errors.
        const char* message;
    };
    const std::vector<Case> cases = {
        {"missing file", [](const fs::path&) {}, "cannot read"},
        {"a GIF that is no GIF", [](const fs::path& p) { writeBytes(p, "GIF89a and then some"); },
         "cannot be read as a GIF picture"},
        {"truncated PNG",
         [](const fs::path& p) {
             // The committed picture must be longer than 2000 bytes, both for the iterator range
             // to be valid and for the cut to lose anything.
             std::vector<unsigned char> whole = readBytes(sourceDir() / "program/assets/source/picture.png");
             writeBytes(p, std::string(whole.begin(), whole.begin() + 2000));
         },
         "damaged"},
        {"index past the palette", [](const fs::path& p) { writePng(p, {.paletteSize = 4, .pixelValue = 7}); },
         "beyond the palette"},
        {"index past the palette in a picture to convert",
         [](const fs::path& p) { writePng(p, {.width = 100, .height = 100, .paletteSize = 4, .pixelValue = 7}); },
         "pixel (0, 0) uses colour 7, beyond the palette's 4 entries"},
        {"a picture of 40 million pixels and more",
         [](const fs::path& p) {
             // A tiny real file with a forged header claims 48 million pixels without the test
             // having to write them.
             writePng(p, {.width = 16, .height = 16, .colourType = PNG_COLOR_TYPE_RGB});
             std::vector<unsigned char> png = readBytes(p);
             // IHDR's width and height (bytes 16-23) say 8000x6000, with the chunk's CRC made to match.
             const unsigned char size[8] = {0, 0, 0x1F, 0x40, 0, 0, 0x17, 0x70};
             std::copy(size, size + 8, png.begin() + 16);
             // The CRC covers the chunk's type and data, 4 + 13 bytes from offset 12, and is
             // stored big-endian at offset 29. With a stale CRC the file would be refused as
             // corrupt before its size mattered.
             uLong crc = crc32(0, png.data() + 12, 17);
             for (int i = 0; i < 4; ++i) png[29 + i] = static_cast<unsigned char>(crc >> (24 - 8 * i));
             writeBytes(p, std::string(png.begin(), png.end()));
         },
         "too large to convert"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path dir = freshFolder();
        c.make(dir / "in.png");
        // Recognisable old contents show whether a failed run touched either output.
        writeBytes(dir / "picture.bin", "old picture");
        writeBytes(dir / "palette.bin", "old palette");
        Outcome out = runTool("png_to_picture", {(dir / "in.png").string(), (dir / "picture.bin").string(),
                                                 (dir / "palette.bin").string()});
        EXPECT_EQ(out.exitCode, 2);
        EXPECT_NE(out.errors.find(c.message), std::string::npos) << out.errors;
        EXPECT_EQ(readText(dir / "picture.bin"), "old picture");
        EXPECT_EQ(readText(dir / "palette.bin"), "old palette");
        EXPECT_FALSE(fs::exists(dir / "picture.bin.tmp"));
    }
}

TEST(PngToPicture, SmallPaletteIsPaddedAndColoursKeepTheirTopSixBits) {
    fs::path dir = freshFolder();
    writePng(dir / "in.png", {.bitDepth = 4, .paletteSize = 16, .pixelValue = 0x99});  // index 9 in 4-bit pixels
    Outcome out = runTool("png_to_picture",
                          {(dir / "in.png").string(), (dir / "picture.bin").string(), (dir / "palette.bin").string()});
    ASSERT_EQ(out.exitCode, 0) << out.errors;
    std::vector<unsigned char> pixels = readBytes(dir / "picture.bin"), palette = readBytes(dir / "palette.bin");
    // One byte per pixel, 640 x 480 = 307200; the palette is 256 entries of 3 bytes, 768, though
    // the input has just 16.
    ASSERT_EQ(pixels.size(), size_t{307200});
    ASSERT_EQ(palette.size(), size_t{768});
    EXPECT_EQ(pixels.front(), 9);
    EXPECT_EQ(pixels.back(), 9);
    // Entry 9 was (9, 246, 63) in 8 bits.
    EXPECT_EQ(palette[27], 9 >> 2);
    // Entry 9 starts at byte 9 x 3 = 27. Dropping two bits turns (9, 246, 63) into (2, 61, 15).
    EXPECT_EQ(palette[28], 246 >> 2);
    EXPECT_EQ(palette[29], 63 >> 2);
    for (size_t i = 16 * 3; i < palette.size(); ++i) EXPECT_EQ(palette[i], 0) << "padding byte " << i;
}

// The match is byte for byte, so a change to the source picture or to the conversion's result
// needs the committed data regenerated with it.
TEST(PngToPicture, CommittedPictureConvertsToTheCommittedData) {
    fs::path dir = freshFolder();
    Outcome out = runTool("png_to_picture", {(sourceDir() / "program/assets/source/picture.png").string(),
                                             (dir / "picture.bin").string(), (dir / "palette.bin").string()});
    ASSERT_EQ(out.exitCode, 0) << out.errors;
    EXPECT_EQ(readBytes(dir / "picture.bin"), readBytes(sourceDir() / "program/assets/data/picture.bin"));
    EXPECT_EQ(readBytes(dir / "palette.bin"), readBytes(sourceDir() / "program/assets/data/palette.bin"));
}

// Chains the two tools: the drawn PNG is the converter's input, so the drawing must succeed before
// the conversion means anything.
TEST(MakePicture, DrawsAPictureThatConvertsCleanly) {
    fs::path dir = freshFolder();
    Outcome made = runTool("make_picture", {(dir / "picture.png").string()});
    ASSERT_EQ(made.exitCode, 0) << made.errors;
    Outcome out = runTool("png_to_picture", {(dir / "picture.png").string(), (dir / "picture.bin").string(),
                                             (dir / "palette.bin").string()});
    ASSERT_EQ(out.exitCode, 0) << out.errors;
    // Drawn twice, the same picture: the art is reproducible from its program.
    EXPECT_EQ(readBytes(dir / "picture.bin"), readBytes(sourceDir() / "program/assets/data/picture.bin"));
}

}  // namespace
