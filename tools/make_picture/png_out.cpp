// Writes the picture as an 8-bit indexed PNG: the 6-bit palette is widened to
// 8 bits as (v << 2) | (v >> 4), so v >> 2 gives the DAC value back exactly.
#include <png.h>

#include <cstdio>

#include "canvas.h"

namespace picture {

bool writeIndexedPng(std::FILE* file, const Indexed& image) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color colours[256];
    for (int k = 0; k < 256; ++k) {
        auto widen = [](uint8_t v) { return static_cast<png_byte>((v << 2) | (v >> 4)); };
        colours[k] = {widen(image.palette[3 * k]), widen(image.palette[3 * k + 1]), widen(image.palette[3 * k + 2])};
    }
    png_set_PLTE(png, info, colours, 256);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) png_write_row(png, &image.pixels[static_cast<size_t>(y) * width]);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace picture
