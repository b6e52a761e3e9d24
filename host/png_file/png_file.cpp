// SPDX-License-Identifier: MIT
#include "host/png_file/png_file.h"

#include <png.h>

#include <csetjmp>
#include <new>

namespace png_file {
namespace {

// libpng hands over the file in pieces, in order; the io pointer is the vector that `encode`
// registered.
void appendBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}
// Memory needs no flushing, but a null pointer would select libpng's default flush, which takes
// the io pointer for a FILE.
void noFlush(png_structp) {}

// libpng's write state for one picture, freed however the encoding ends.
struct Encoder {
    // `info` is made from `png`, so the order of these members matters. With no error handlers
    // given, libpng uses its own, which ends in the longjmp that `encode` catches.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    ~Encoder() { png_destroy_write_struct(png != nullptr ? &png : nullptr, info != nullptr ? &info : nullptr); }
};

// Header, then each row as `row(y)` gives it. libpng reports an error by a
// longjmp back here; nothing with a destructor is made between the two.
template <typename Row>
std::vector<uint8_t> encode(int width, int height, int colourType, int compression, const png_color* palette,
                            int entries, Row row) {
    // Both objects exist before setjmp, so they are destroyed normally when the error branch
    // throws. Any libpng error, such as a width of zero, reaches the caller as bad_alloc.
    std::vector<uint8_t> out;
    Encoder e;
    if (e.png == nullptr || e.info == nullptr) throw std::bad_alloc();
    if (setjmp(png_jmpbuf(e.png)) != 0) throw std::bad_alloc();
    png_set_write_fn(e.png, &out, appendBytes, noFlush);
    png_set_IHDR(e.png, e.info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, colourType,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // A negative level leaves libpng's default in place.
    if (compression >= 0) png_set_compression_level(e.png, compression);
    // The palette has to be set before png_write_info, which writes it out. For an indexed
    // picture, more than 256 entries is a libpng error.
    if (palette != nullptr) png_set_PLTE(e.png, e.info, palette, entries);
    png_write_info(e.png, e.info);
    for (int y = 0; y < height; ++y) png_write_row(e.png, row(y));
    png_write_end(e.png, nullptr);
    return out;
}

// True means the stream took every byte; some may still sit in its buffer until the caller flushes
// or closes it.
bool writeAll(std::FILE* stream, const std::vector<uint8_t>& bytes) {
    return std::fwrite(bytes.data(), 1, bytes.size(), stream) == bytes.size();
}

}  // namespace

// Pixels are 0xRRGGBB with the top byte ignored: 0x00FF8040 becomes 255, 128, 64. One line buffer
// serves all rows, since libpng is done with a row when png_write_row returns.
std::vector<uint8_t> encodeRgb(int width, int height, const uint32_t* pixels) {
    std::vector<uint8_t> line(static_cast<size_t>(width) * 3);
    return encode(width, height, PNG_COLOR_TYPE_RGB, 3, nullptr, 0, [&](int y) {
        const uint32_t* source = pixels + static_cast<size_t>(y) * width;
        for (int x = 0; x < width; ++x) {
            line[3 * x] = static_cast<uint8_t>(source[x] >> 16);
            line[3 * x + 1] = static_cast<uint8_t>(source[x] >> 8);
            line[3 * x + 2] = static_cast<uint8_t>(source[x]);
        }
        return line.data();
    });
}

// The pixels are already one-byte palette indices, so rows go to libpng straight from the caller's
// memory without a copy. Only the palette is converted, three bytes per entry.
std::vector<uint8_t> encodeIndexedDac(int width, int height, const uint8_t* pixels, const uint8_t* dacPalette,
                                      int entries) {
    std::vector<png_color> colours(static_cast<size_t>(entries));
    for (int k = 0; k < entries; ++k) {
        colours[k] = {dacLevelOnScreen(dacPalette[3 * k]), dacLevelOnScreen(dacPalette[3 * k + 1]),
                      dacLevelOnScreen(dacPalette[3 * k + 2])};
    }
    return encode(width, height, PNG_COLOR_TYPE_PALETTE, -1, colours.data(), entries,
                  [&](int y) { return const_cast<png_bytep>(pixels + static_cast<size_t>(y) * width); });
}

// The picture is encoded completely before the first byte is written, so an encoding that throws
// leaves the stream untouched.
bool writeRgb(std::FILE* stream, int width, int height, const uint32_t* pixels) {
    return writeAll(stream, encodeRgb(width, height, pixels));
}

bool writeIndexedDac(std::FILE* stream, int width, int height, const uint8_t* pixels, const uint8_t* dacPalette,
                     int entries) {
    return writeAll(stream, encodeIndexedDac(width, height, pixels, dacPalette, entries));
}

}  // namespace png_file
