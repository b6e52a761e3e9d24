// SPDX-License-Identifier: MIT
#include "host/frontend/png_writer.h"

#include "host/file_output/output_group.h"
#include "host/png_file/png_file.h"

namespace frontend {

// Keeps encoding apart from writing: writePng encodes the whole picture first, then hands the
// bytes to the output writer as a list of one file, whose failure comes back in `error`.
std::vector<uint8_t> encodePng(int width, int height, const uint32_t* pixels) {
    return png_file::encodeRgb(width, height, pixels);
}

bool writePng(const std::string& path, int width, int height, const uint32_t* pixels, std::string& error) {
    std::vector<uint8_t> bytes = encodePng(width, height, pixels);
    return file_output::writeFiles({{"the PNG", path, bytes.data(), bytes.size()}}, error);
}

}  // namespace frontend
