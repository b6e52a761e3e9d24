/*
 * Decodes a PNG with libpng's simplified API into one 0x00RRGGBB word a pixel, top row first. A
 * failure returns an empty vector and leaves width and height untouched.
 */
#include "tests/frontend/png_reader.h"

#include <png.h>

namespace frontendtest {

std::vector<uint32_t> readPng(const std::string& path, int& width, int& height) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return {};
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    for (size_t i = 0; i < pixels.size(); ++i) {
        // Bytes 12, 34, 56 (hex) become 0x123456.
        pixels[i] = uint32_t(rgb[3 * i]) << 16 | uint32_t(rgb[3 * i + 1]) << 8 | rgb[3 * i + 2];
    }
    return pixels;
}

}  // namespace frontendtest
