// SPDX-License-Identifier: MIT
// The front door itself, the same natively and in the browser: PNG through
// libpng, the other picture formats through the decoder the build links
// (image_decode_vips.cpp, or the web page's in targets/web/maker), anything
// else refused for what it is.
#include "host/assetkit/image_decode.h"

#include "host/assetkit/png_decode.h"

namespace assetkit {

const char* formatName(FileKind kind) {
    switch (kind) {
        case FileKind::png: return "PNG";
        case FileKind::jpeg: return "JPEG";
        case FileKind::gif: return "GIF";
        case FileKind::webp: return "WebP";
        case FileKind::bmp: return "BMP";
        case FileKind::tiff: return "TIFF";
        case FileKind::heif: return "HEIF";
        case FileKind::svg: return "SVG";
        case FileKind::tga: return "TGA";
        default: return "picture";
    }
}

std::string sizeText(uint64_t width, uint64_t height) { return std::to_string(width) + "x" + std::to_string(height); }

bool withinCap(const std::string& name, uint64_t width, uint64_t height, std::string& error) {
    if (width == 0 || height == 0) {
        error = name + " says it is " + sizeText(width, height) + ": a picture without pixels";
        return false;
    }
    if (width > largestSide || height > largestSide || width * height > largestDecodedPixels) {
        error = name + " is " + sizeText(width, height) +
                ", too large to convert (at most 40 million pixels; scale it down first)";
        return false;
    }
    return true;
}

bool decodePicture(const std::string& name, const std::vector<uint8_t>& file, int fitWidth, int fitHeight,
                   DecodedImage& out, std::string& error) {
    const FileKind kind = fileKindOf(name, file);
    if (kind == FileKind::png) {
        DecodedPng png;
        if (!decodePng(name, file, false, png, error)) return false;
        out.image = RgbaPixels{png.width, png.height, std::move(png.rgba)};
        out.kind = kind;
        out.description = png.description;
        return true;
    }
    if (isPicture(kind)) return decodeWithLibrary(name, file, kind, fitWidth, fitHeight, out, error);
    // TIFF and HEIF are containers of many codings: a 372-byte TIFF can ask
    // libtiff for gigabytes before a row is read, so the kit does not open them.
    if (kind == FileKind::tiff || kind == FileKind::heif) {
        error = name + " is " + fileKindName(kind) + ", which the kit does not read; save it as PNG or JPEG";
        return false;
    }
    if (kind != FileKind::unknown)
        error = name + " is " + fileKindName(kind) + ", not a picture; give a " + pictureFormats + " file";
    else error = name + " is not a picture the kit reads; give a " + pictureFormats + " file";
    return false;
}

}  // namespace assetkit
