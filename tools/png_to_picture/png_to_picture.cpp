// Converts an indexed 640x480 PNG into the loader's picture and palette:
//   png_to_picture INPUT.png PICTURE.bin PALETTE.bin
// PICTURE.bin: 307,200 palette indices, rows from the top, each left to right
// (the five 96-row bands one after another). PALETTE.bin: 256 entries of red,
// green, blue as 6-bit DAC values.
//
// The DAC takes the top six bits of an 8-bit colour value, so each PNG palette
// value v becomes v >> 2; every 8-bit value maps to a valid 0..63. A PNG with
// fewer than 256 palette entries is padded with black entries. Any pixel index
// beyond the PNG's palette is an error. Both outputs are written to temporary
// files and renamed only when the whole conversion has succeeded, so a failed
// run never replaces a good file.
#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "file_output/output_group.h"

namespace {

constexpr int pictureWidth = 640;
constexpr int pictureHeight = 480;
constexpr int paletteEntries = 256;

struct Failure {
    std::string message;
};

struct Converted {
    std::vector<unsigned char> pixels;
    std::vector<unsigned char> palette;
};

void onPngError(png_structp png, png_const_charp message) {
    auto* text = static_cast<std::string*>(png_get_error_ptr(png));
    *text = message;
    png_longjmp(png, 1);
}
void onPngWarning(png_structp, png_const_charp) {}

// Reads and checks the PNG; on failure fills `error` and returns false.
bool readPicture(const char* path, Converted& out, std::string& error) {
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        error = std::string("cannot read ") + path + ": " + std::strerror(errno);
        return false;
    }
    unsigned char signature[8] = {};
    if (std::fread(signature, 1, 8, file) != 8 || png_sig_cmp(signature, 0, 8) != 0) {
        std::fclose(file);
        error = std::string(path) + " is not a PNG file";
        return false;
    }
    std::string pngError;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &pngError, onPngError, onPngWarning);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        std::fclose(file);
        error = "out of memory";
        return false;
    }
    std::vector<png_bytep> rows;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(file);
        error = std::string(path) + " is damaged: " + pngError;
        return false;
    }
    png_init_io(png, file);
    png_set_sig_bytes(png, 8);
    png_read_info(png, info);
    png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
    int colourType = png_get_color_type(png, info);
    std::string fault;
    png_colorp colours = nullptr;
    int colourCount = 0;
    if (w != pictureWidth || h != pictureHeight) {
        fault = std::string(path) + " is " + std::to_string(w) + "x" + std::to_string(h) + ", the picture must be 640x480";
    } else if (colourType != PNG_COLOR_TYPE_PALETTE) {
        fault = std::string(path) + " is not an indexed-colour PNG (it must have a palette of at most 256 colours)";
    } else if (png_get_PLTE(png, info, &colours, &colourCount) == 0 || colourCount < 1 || colourCount > paletteEntries) {
        fault = std::string(path) + " has no usable palette";
    } else if (png_get_interlace_type(png, info) != PNG_INTERLACE_NONE) {
        png_set_interlace_handling(png);
    }
    if (!fault.empty()) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(file);
        error = fault;
        return false;
    }
    png_set_packing(png);  // 1, 2 and 4-bit indices become one byte each
    png_read_update_info(png, info);

    out.palette.assign(paletteEntries * 3, 0);
    for (int k = 0; k < colourCount; ++k) {
        out.palette[3 * k] = colours[k].red >> 2;
        out.palette[3 * k + 1] = colours[k].green >> 2;
        out.palette[3 * k + 2] = colours[k].blue >> 2;
    }
    out.pixels.assign(static_cast<size_t>(pictureWidth) * pictureHeight, 0);
    rows.resize(pictureHeight);
    for (int y = 0; y < pictureHeight; ++y) rows[y] = &out.pixels[static_cast<size_t>(y) * pictureWidth];
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);

    for (size_t i = 0; i < out.pixels.size(); ++i) {
        if (out.pixels[i] >= colourCount) {
            error = std::string(path) + ": pixel (" + std::to_string(i % pictureWidth) + ", " +
                    std::to_string(i / pictureWidth) + ") uses colour " + std::to_string(out.pixels[i]) +
                    ", beyond the palette's " + std::to_string(colourCount) + " entries";
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: png_to_picture INPUT.png PICTURE.bin PALETTE.bin\n");
        return 2;
    }
    Converted converted;
    std::string error;
    if (!readPicture(argv[1], converted, error)) {
        std::fprintf(stderr, "png_to_picture: %s\n", error.c_str());
        return 1;
    }
    if (!file_output::writeFiles({{"PICTURE.bin", argv[2], converted.pixels.data(), converted.pixels.size()},
                                  {"PALETTE.bin", argv[3], converted.palette.data(), converted.palette.size()}},
                                 error)) {
        std::fprintf(stderr, "png_to_picture: %s; nothing written\n", error.c_str());
        return 1;
    }
    return 0;
}
