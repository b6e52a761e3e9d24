/*
 * Encodes a frame to a complete PNG in memory with libpng, then hands the bytes to file_output in
 * one piece, so an encoding failure comes before any file is written. libpng reaches the output
 * vector through the two callbacks.
 */
#include "frontend/png_writer.h"

#include <png.h>

#include <csetjmp>
#include <new>

#include "file_output/output_group.h"

namespace frontend {
namespace {

void appendBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}
// Given a null flush function, libpng would use its default, which treats the io pointer as a
// FILE.
void noFlush(png_structp) {}

}  // namespace

std::vector<uint8_t> encodePng(int width, int height, const uint32_t* pixels) {
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(png ? &png : nullptr, nullptr);
        throw std::bad_alloc();
    }
    // Built before setjmp, so that a longjmp out of libpng skips no destructor and the throw below
    // frees it.
    std::vector<uint8_t> row(static_cast<size_t>(width) * 3);
    // libpng fails only for want of memory when it writes into memory.
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        throw std::bad_alloc();
    }
    png_set_write_fn(png, &out, appendBytes, noFlush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 3);  // frame dumps are many; speed over the last few percent
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        const uint32_t* source = pixels + static_cast<size_t>(y) * width;
        for (int x = 0; x < width; ++x) {
            // 0x00FF8000 becomes the bytes FF 80 00; the top byte is dropped.
            row[3 * x] = static_cast<uint8_t>(source[x] >> 16);
            row[3 * x + 1] = static_cast<uint8_t>(source[x] >> 8);
            row[3 * x + 2] = static_cast<uint8_t>(source[x]);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

bool writePng(const std::string& path, int width, int height, const uint32_t* pixels, std::string& error) {
    std::vector<uint8_t> bytes = encodePng(width, height, pixels);
    // bytes must live until writeFiles returns, since only a pointer to its data is passed.
    return file_output::writeFiles({{"the PNG", path, bytes.data(), bytes.size()}}, error);
}

}  // namespace frontend
