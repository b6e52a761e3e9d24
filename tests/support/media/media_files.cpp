// SPDX-License-Identifier: MIT
#include "tests/support/media/media_files.h"

#include <png.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

namespace media {

// Three bytes make one pixel: 0x12, 0x34, 0x56 become 0x00123456. Each byte is widened before its
// shift, and an empty image gives an empty vector.
std::vector<uint32_t> RgbImage::packed() const {
    std::vector<uint32_t> pixels(rgb.size() / 3);
    for (size_t i = 0; i < pixels.size(); ++i) {
        pixels[i] = uint32_t{rgb[3 * i]} << 16 | uint32_t{rgb[3 * i + 1]} << 8 | rgb[3 * i + 2];
    }
    return pixels;
}

bool readPng(const std::string& path, RgbImage& out, std::string& error) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    // libpng's simplified API checks this field, so it is set before the first call.
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        error = path + ": not a PNG libpng reads (" + image.message + ")";
        return false;
    }
    // Must stand between the two read calls: the first fills in the width and height, and the
    // format then decides both the conversion and PNG_IMAGE_SIZE.
    image.format = PNG_FORMAT_RGB;
    // libpng composes an alpha channel onto what the buffer holds: black.
    out.rgb.assign(PNG_IMAGE_SIZE(image), 0);
    if (!png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr)) {
        error = path + ": " + image.message;
        png_image_free(&image);
        return false;
    }
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    return true;
}

namespace {
// Goes from the highest byte down, so the bytes 34 12 give 0x1234. It checks no bounds: the caller
// makes sure that at + count lies within the buffer.
uint32_t little(const std::vector<uint8_t>& b, size_t at, int count) {
    uint32_t v = 0;
    for (int i = count - 1; i >= 0; --i) v = v << 8 | b[at + i];
    return v;
}
}  // namespace

bool readWav(const std::string& path, Wav& out, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot be opened";
        return false;
    }
    const std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // From here on a failure leaves `out` with what was parsed so far; a file that cannot be
    // opened leaves it untouched.
    out = Wav{};
    out.fileBytes = b.size();
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0) {
        error = path + ": not a RIFF WAVE file";
        return false;
    }
    out.riffBytes = little(b, 4, 4);
    bool haveFormat = false;
    for (size_t at = 12; at + 8 <= b.size();) {
        const std::string id(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at) + 4);
        const uint32_t size = little(b, at + 4, 4);
        const size_t body = at + 8;
        if (id == "fmt ") {
            // The bounds are tested before the format tag is read.
            if (size < 16 || body + 16 > b.size() || little(b, body, 2) != 1) {
                error = path + ": its format chunk is not PCM";
                return false;
            }
            out.channels = little(b, body + 2, 2);
            out.rateHz = little(b, body + 4, 4);
            out.bitsPerSample = little(b, body + 14, 2);
            haveFormat = true;
        } else if (id == "data") {
            if (!haveFormat || out.bitsPerSample != 16 || out.channels == 0 || out.rateHz == 0) {
                error = path + ": no 16-bit PCM format before its data";
                return false;
            }
            out.dataBytes = size;
            out.dataAt = body;
            const size_t frameBytes = 2 * size_t{out.channels};
            // A size larger than the file is cut to the bytes present, then to whole frames: 10
            // bytes of stereo hold two 4-byte frames, so 8 bytes or 4 samples.
            const size_t held = std::min<size_t>(size, b.size() - body) / frameBytes * frameBytes;
            out.samples.resize(held / 2);
            for (size_t i = 0; i < out.samples.size(); ++i) {
                out.samples[i] = static_cast<int16_t>(little(b, body + 2 * i, 2));
            }
            return true;
        }
        // Chunks are padded to an even length: a size of 5 moves on by 6.
        at = body + size + (size & 1);
    }
    error = path + ": no data chunk";
    return false;
}

}  // namespace media
