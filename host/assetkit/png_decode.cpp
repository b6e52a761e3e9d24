// SPDX-License-Identifier: MIT
#include "host/assetkit/png_decode.h"

#include <png.h>

#include <algorithm>
#include <cstring>

namespace assetkit {
namespace {

// Turns the bytes of a PNG in memory into pixels, with libpng pulling its input through a callback
// that moves a cursor over the caller's vector. Palette pictures are read as indices, checked
// against the palette and, if the caller wants, widened to RGBA; libpng itself expands the others
// to RGBA. Its errors jump back into decodePng, so the buffers in use are declared ahead of the
// jump point, and each exit after that point destroys the read struct. pngIsIndexed reads just the
// header, so a caller can choose its path before decoding.
constexpr size_t signatureBytes = 8;
// Counted from the start of the file: 8 signature bytes, 4 of chunk length, 4 of chunk type, 4 of
// width, 4 of height and 1 of bit depth put the colour type at 25.
constexpr size_t ihdrColourTypeAt = 25;

// Holds a reference, so the vector must outlive the reading. `at` never passes the vector's size.
struct MemoryReader {
    const std::vector<uint8_t>& bytes;
    size_t at = 0;
};

void readFromMemory(png_structp png, png_bytep out, png_size_t count) {
    auto* reader = static_cast<MemoryReader*>(png_get_io_ptr(png));
    // Subtracting avoids the overflow that `at + count` could have. With 100 bytes and `at` at 96,
    // a request for 8 exceeds the 4 left and png_error jumps away before the copy.
    if (count > reader->bytes.size() - reader->at) png_error(png, "the file ends early");
    std::memcpy(out, reader->bytes.data() + reader->at, count);
    reader->at += count;
}

// libpng requires that an error handler not return. The message is saved in decodePng's string
// first, since the jump carries just a number.
void onPngError(png_structp png, png_const_charp message) {
    *static_cast<std::string*>(png_get_error_ptr(png)) = message;
    png_longjmp(png, 1);
}
// An empty handler keeps libpng from printing its warnings to stderr.
void onPngWarning(png_structp, png_const_charp) {}

const char* colourTypeName(int type) {
    switch (type) {
        case PNG_COLOR_TYPE_GRAY: return "grey";
        case PNG_COLOR_TYPE_GRAY_ALPHA: return "grey with alpha";
        case PNG_COLOR_TYPE_PALETTE: return "indexed";
        case PNG_COLOR_TYPE_RGB: return "RGB";
        default: return "RGB with alpha";
    }
}

}  // namespace

bool pngIsIndexed(const std::vector<uint8_t>& file) {
    // The length test comes first, so both the signature and byte 25 exist when they are read.
    return file.size() >= ihdrColourTypeAt + 1 && png_sig_cmp(file.data(), 0, signatureBytes) == 0 &&
           file[ihdrColourTypeAt] == PNG_COLOR_TYPE_PALETTE;
}

bool decodePng(const std::string& name, const std::vector<uint8_t>& file, bool keepIndices, DecodedPng& out,
               std::string& error) {
    // Tested before libpng starts, so a file of another format gets advice to convert it instead
    // of being called damaged.
    if (file.size() < signatureBytes || png_sig_cmp(file.data(), 0, signatureBytes) != 0) {
        error = name + " is not a PNG file (convert the picture to PNG first)";
        return false;
    }
    std::string pngError;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &pngError, onPngError, onPngWarning);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        // Serves both failures: libpng ignores a null read struct and frees one whose info struct
        // could not be made.
        png_destroy_read_struct(&png, nullptr, nullptr);
        error = "out of memory";
        return false;
    }
    MemoryReader reader{file};
    // Everything that owns memory lives outside the jump's reach.
    std::vector<png_bytep> rows;
    std::vector<uint8_t> alpha;
    // setjmp returns 0 at first; a libpng error in any call below returns here with 1. `out` may
    // be partly filled by then.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        error = name + " is damaged: " + pngError;
        return false;
    }
    png_set_read_fn(png, &reader, readFromMemory);
    png_read_info(png, info);
    out.width = png_get_image_width(png, info);
    out.height = png_get_image_height(png, info);
    int colourType = png_get_color_type(png, info);
    out.description = std::to_string(out.width) + "x" + std::to_string(out.height) + " " + colourTypeName(colourType);
    // The product is taken in 64 bits, as 65536x65536 would wrap to 0 in 32, and it is tested
    // before the pixels are allocated.
    if (static_cast<uint64_t>(out.width) * out.height > largestDecodedPixels) {
        png_destroy_read_struct(&png, &info, nullptr);
        error = name + " is " + std::to_string(out.width) + "x" + std::to_string(out.height) +
                ", too large to convert (at most 40 million pixels; scale it down first)";
        return false;
    }
    // Has to precede png_read_update_info, so that png_read_image can merge an interlaced file's
    // passes into whole rows.
    png_set_interlace_handling(png);
    // A palette picture is read as its indices, checked against its palette
    // (libpng would only warn of one past it) and widened here when the
    // caller wants RGBA.
    const bool palette = colourType == PNG_COLOR_TYPE_PALETTE;
    png_colorp colours = nullptr;
    int colourCount = 0;
    if (palette) {
        if (png_get_PLTE(png, info, &colours, &colourCount) == 0 || colourCount < 1) {
            png_destroy_read_struct(&png, &info, nullptr);
            error = name + " has no usable palette";
            return false;
        }
        // Copied because the array belongs to libpng and goes when the structs are destroyed.
        out.paletteRgb.resize(static_cast<size_t>(colourCount) * 3);
        for (int k = 0; k < colourCount; ++k) {
            out.paletteRgb[3 * k] = colours[k].red;
            out.paletteRgb[3 * k + 1] = colours[k].green;
            out.paletteRgb[3 * k + 2] = colours[k].blue;
        }
        // tRNS may cover fewer entries than the palette: with 16 colours and 3 alphas, entries 3
        // to 15 stay opaque.
        alpha.assign(static_cast<size_t>(colourCount), 0xFF);
        png_bytep transparency = nullptr;
        int transparent = 0;
        if (png_get_tRNS(png, info, &transparency, &transparent, nullptr) != 0 && transparency != nullptr)
            std::copy(transparency, transparency + std::min(transparent, colourCount), alpha.begin());
        png_set_packing(png);  // 1, 2 and 4-bit indices become one byte each
    } else {
        png_set_expand(png);  // low-bit grey to 8-bit, tRNS to alpha
        png_set_strip_16(png);
        png_set_gray_to_rgb(png);
        // Adds an opaque alpha where the picture has none, so each pixel takes the 4 bytes counted
        // below.
        png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    }
    png_read_update_info(png, info);
    const size_t bytesPerPixel = palette ? 1 : 4;
    std::vector<uint8_t>& pixels = palette ? out.indices : out.rgba;
    pixels.assign(static_cast<size_t>(out.width) * out.height * bytesPerPixel, 0);
    rows.resize(out.height);
    // The rows point into `pixels`, which must not be resized until the image is read.
    for (uint32_t y = 0; y < out.height; ++y) rows[y] = &pixels[static_cast<size_t>(y) * out.width * bytesPerPixel];
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    if (!palette) return true;
    for (size_t i = 0; i < out.indices.size(); ++i) {
        // paletteColours looks colours up without a bounds test and relies on this check.
        if (out.indices[i] >= colourCount) {
            error = name + ": pixel (" + std::to_string(i % out.width) + ", " + std::to_string(i / out.width) +
                    ") uses colour " + std::to_string(out.indices[i]) + ", beyond the palette's " +
                    std::to_string(colourCount) + " entries";
            return false;
        }
    }
    out.indexed = true;
    out.paletteAlpha = std::move(alpha);
    if (!keepIndices) {
        // Needs the indices and the alphas, so it runs after the alphas are moved in and before
        // the indices are dropped.
        out.rgba = paletteColours(out);
        out.indexed = false;
        out.indices.clear();
        out.indices.shrink_to_fit();
    }
    return true;
}

std::vector<uint8_t> paletteColours(const DecodedPng& png) {
    std::vector<uint8_t> rgba(png.indices.size() * 4);
    for (size_t i = 0; i < png.indices.size(); ++i) {
        const uint8_t k = png.indices[i];
        std::copy(&png.paletteRgb[3 * k], &png.paletteRgb[3 * k] + 3, &rgba[4 * i]);
        rgba[4 * i + 3] = png.paletteAlpha[k];
    }
    return rgba;
}

}  // namespace assetkit
