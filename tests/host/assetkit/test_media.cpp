// SPDX-License-Identifier: MIT
#include "tests/host/assetkit/test_media.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstring>

#include "host/assetkit/cmf_bytes.h"

namespace test_media {

void writeImage(const std::filesystem::path& path, int width, int height, int colourType, int bitDepth,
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
    const int samples = (grey ? 1 : 3) + (alpha ? 1 : 0), sampleBytes = bitDepth / 8;
    std::vector<png_byte> row(static_cast<size_t>(width) * samples * sampleBytes);
    for (int y = 0; y < height; ++y) {
        size_t at = 0;
        for (int x = 0; x < width; ++x) {
            Rgba c = colour(x, y);
            std::vector<int> values = grey ? std::vector<int>{c.r} : std::vector<int>{c.r, c.g, c.b};
            if (alpha) values.push_back(c.a);
            for (int v : values)
                for (int k = 0; k < sampleBytes; ++k) row[at++] = static_cast<png_byte>(v);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
}

void writeIndexed(const std::filesystem::path& path, int width, int height, const std::vector<Rgba>& palette,
                  const std::function<int(int, int)>& index) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    ASSERT_EQ(setjmp(png_jmpbuf(png)), 0);
    png_init_io(png, file);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> colours;
    for (const Rgba& c : palette)
        colours.push_back({static_cast<png_byte>(c.r), static_cast<png_byte>(c.g), static_cast<png_byte>(c.b)});
    png_set_PLTE(png, info, colours.data(), static_cast<int>(colours.size()));
    png_write_info(png, info);
    std::vector<png_byte> row(static_cast<size_t>(width));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) row[static_cast<size_t>(x)] = static_cast<png_byte>(index(x, y));
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
}

std::string quantity(uint32_t value) {
    std::string out(1, static_cast<char>(value & 0x7F));
    while (value >>= 7) out.insert(out.begin(), static_cast<char>(0x80 | (value & 0x7F)));
    return out;
}

namespace {
std::string bigEndian(uint32_t v, int count) {
    std::string out;
    for (int i = count - 1; i >= 0; --i) out += static_cast<char>(v >> (8 * i));
    return out;
}
}  // namespace

std::string midiFile(int format, int division, const std::vector<std::string>& tracks) {
    std::string out =
        "MThd" + bigEndian(6, 4) + bigEndian(format, 2) + bigEndian(tracks.size(), 2) + bigEndian(division, 2);
    for (const std::string& t : tracks) {
        std::string data = t + bytes({0x00, 0xFF, 0x2F, 0x00});
        out += "MTrk" + bigEndian(data.size(), 4) + data;
    }
    return out;
}

std::string bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) out += static_cast<char>(v);
    return out;
}

std::string cmfFile(int clock, int instruments, const std::string& music) {
    std::vector<uint8_t> h(sound::cmf::headerBytes, 0);
    assetkit::CmfHeader header;
    header.musicOffset = static_cast<uint16_t>(sound::cmf::headerBytes + sound::cmf::instrumentRecordBytes * instruments);
    header.ticksPerQuarter = 48;
    header.ticksPerSecond = static_cast<uint16_t>(clock);
    header.instrumentCount = static_cast<uint16_t>(instruments);
    header.basicTempo = 120;
    assetkit::putCmfHeader(h, header);
    std::string bank;
    for (int i = 0; i < instruments; ++i)
        bank += bytes({0x01, 0x01, 0x10, 0x00, 0xF2, 0xF2, 0x44, 0x44, 0, 0, 0x06, 0, 0, 0, 0, 0});
    return std::string(h.begin(), h.end()) + bank + music;
}

}  // namespace test_media
