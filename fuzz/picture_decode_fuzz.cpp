// SPDX-License-Identifier: MIT
// libFuzzer target: the picture's front door. Every input is decoded as the
// kit decodes a user's picture, under each name that can change the
// decoder's choice (.tga and .svgz are told by their names). The door must
// answer every input with pixels that match their size, within the
// 40-million-pixel cap, or with a message; AddressSanitizer and
// UndefinedBehaviorSanitizer watch our code and the libraries' (libpng,
// libvips and the decoders behind it, ImageMagick for BMP and TGA, librsvg).
//
//   picture_decode_fuzz tests/host/assetkit/picture_corpus
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "host/assetkit/image_decode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> file(data, data + size);
    for (const char* name : {"fuzz.jpg", "fuzz.tga", "fuzz.svgz"}) {
        assetkit::DecodedImage decoded;
        std::string error;
        if (!assetkit::decodePicture(name, file, 640, 480, decoded, error)) {
            if (error.empty()) std::abort();
            continue;
        }
        const assetkit::RgbaPixels& image = decoded.image;
        const uint64_t pixels = uint64_t{image.width} * image.height;
        if (pixels == 0 || pixels > assetkit::largestDecodedPixels || image.rgba.size() != pixels * 4) {
            std::fprintf(stderr, "picture_decode_fuzz: %ux%u with %zu bytes of pixels\n", image.width, image.height,
                         image.rgba.size());
            std::abort();
        }
    }
    return 0;
}
