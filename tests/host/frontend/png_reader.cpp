// SPDX-License-Identifier: MIT
#include "tests/host/frontend/png_reader.h"

#include "host/assetkit/file_bytes.h"
#include "host/assetkit/png_decode.h"

namespace frontendtest {

// Through the asset kit's decoder, the one that reads a user's PNG.
std::vector<uint32_t> readPng(const std::string& path, int& width, int& height) {
    std::vector<uint8_t> file;
    std::string error;
    assetkit::DecodedPng png;
    if (!assetkit::readFileBytes(path, file, error) || !assetkit::decodePng(path, file, false, png, error)) return {};
    width = static_cast<int>(png.width);
    height = static_cast<int>(png.height);
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    for (size_t i = 0; i < pixels.size(); ++i) {
        const uint8_t* p = &png.rgba[4 * i];
        pixels[i] = uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
    }
    return pixels;
}

}  // namespace frontendtest
