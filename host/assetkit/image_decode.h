// SPDX-License-Identifier: MIT
// The front door for pictures: any common format decoded to RGBA for the
// converter. PNG through libpng (png_decode.h); JPEG, GIF and WebP
// through libvips with its own decoders, SVG through libvips and
// librsvg, BMP and TGA through libvips and ImageMagick.
//
// Memory stays bounded for any input: the size in each format's header is
// checked against the 40-million-pixel cap before a pixel is decoded, the
// pixels are pulled in strips straight into the result (no decoded copy of
// the whole picture, no temporary files), and ImageMagick runs under resource
// limits of the same size. What each decoder leaves as it is: no colour
// profile is applied (the browser's decoders are told the same), so the same
// file gives the same pixels to the converter.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/assetkit/file_kind.h"
#include "host/assetkit/picture_convert.h"

namespace assetkit {

struct DecodedImage {
    RgbaPixels image;
    FileKind kind = FileKind::unknown;
    std::string description;  // "4000x3000 JPEG, turned upright (EXIF orientation 6)", for notes
};

// Decodes `file` (named `name` in messages). A vector picture (SVG) is drawn
// at the size that fits it into `fitWidth` x `fitHeight`, keeping its aspect.
// False with a message that names `name` and says what to do.
bool decodePicture(const std::string& name, const std::vector<uint8_t>& file, int fitWidth, int fitHeight,
                   DecodedImage& out, std::string& error);

// The formats decodePicture takes, for messages: "JPEG, PNG, ...".
extern const char* const pictureFormats;

// For the decoders behind decodePicture. A picture of any format but PNG
// (`kind` says which), decoded by the library the build links: libvips
// natively (image_decode_vips.cpp), the browser's own decoders in the web
// page's kit; each defines pictureFormats as the formats it reads.
bool decodeWithLibrary(const std::string& name, const std::vector<uint8_t>& file, FileKind kind, int fitWidth,
                       int fitHeight, DecodedImage& out, std::string& error);
// Their shared wording and bound: "JPEG", "4000x3000", and the 40-million-pixel
// cap (and 65,535 a side) checked before a pixel is decoded.
constexpr uint32_t largestSide = 65'535;
const char* formatName(FileKind kind);
std::string sizeText(uint64_t width, uint64_t height);
bool withinCap(const std::string& name, uint64_t width, uint64_t height, std::string& error);

}  // namespace assetkit
