// SPDX-License-Identifier: MIT
// decodePicture's formats other than PNG in the web page's kit. The browser
// decodes them with its own decoders (maker-worker.js: createImageBitmap with
// no colour conversion and no premultiplied alpha, EXIF orientation applied,
// a drawing drawn at the size that fits the screen) and hands the pixels over
// before make_loader_exe runs; this file checks them against the cap and
// words them as the native decoder does. A PNG never comes here: libpng
// decodes it in the kit itself, as natively.
#include <emscripten.h>

#include <map>
#include <string>
#include <vector>

#include "host/assetkit/image_decode.h"

namespace assetkit {

const char* const pictureFormats = "JPEG, PNG, GIF, WebP, BMP, SVG or AVIF";

namespace {

// What the page made of a picture of the next run (the picture, a mask).
struct PagePicture {
    uint32_t width = 0, height = 0;  // upright, as the browser reports it; a drawing's own size
    bool decoded = false;
    std::string failure;  // the browser's reason when it could not decode
    RgbaPixels pixels;    // upright; a drawing at the size it is shown
};
std::map<std::string, PagePicture> handed;  // by the name the command line gives

uint32_t bigEndian(const std::vector<uint8_t>& b, size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v = v << 8 | b[at + i];
    return v;
}

// The EXIF orientation (1 to 8) of a JPEG, 1 when it says none: the tag 0x0112
// of the first IFD of its APP1 "Exif" segment. The browser turns the picture
// itself; the number is only for the note, as libvips gives it natively, so a
// reader of one tag stands in for an EXIF library.
int jpegOrientation(const std::vector<uint8_t>& f) {
    size_t at = 2;
    while (at + 4 <= f.size() && f[at] == 0xFF) {
        const uint8_t marker = f[at + 1];
        const size_t length = bigEndian(f, at + 2, 2);
        if (marker == 0xDA || length < 2) break;  // the picture's data starts: no more segments
        const size_t body = at + 4, end = at + 2 + length;
        if (end > f.size()) break;
        if (marker == 0xE1 && end - body > 14 &&
            std::string(f.begin() + body, f.begin() + body + 6) == std::string("Exif\0\0", 6)) {
            const size_t tiff = body + 6;
            const bool little = f[tiff] == 'I';
            auto word = [&](size_t p, int bytes) -> uint32_t {
                if (p + bytes > end) return 0;
                uint32_t v = 0;
                for (int i = 0; i < bytes; ++i) v |= uint32_t{f[p + i]} << (8 * (little ? i : bytes - 1 - i));
                return v;
            };
            const size_t ifd = tiff + word(tiff + 4, 4);
            const uint32_t entries = word(ifd, 2);
            for (uint32_t e = 0; e < entries; ++e) {
                const size_t entry = ifd + 2 + 12 * e;
                if (word(entry, 2) == 0x0112) {
                    uint32_t value = word(entry + 8, 2);
                    return value >= 1 && value <= 8 ? static_cast<int>(value) : 1;
                }
            }
            return 1;
        }
        at = end;
    }
    return 1;
}

}  // namespace

bool decodeWithLibrary(const std::string& name, const std::vector<uint8_t>& file, FileKind kind, int fitWidth,
                       int fitHeight, DecodedImage& out, std::string& error) {
    (void)fitWidth;
    (void)fitHeight;  // the page drew a drawing at that size already
    auto found = handed.find(name);
    if (found == handed.end()) {
        error = name + " was not decoded by the page (" + fileKindName(kind) + "); give it again";
        return false;
    }
    PagePicture picture = std::move(found->second);
    handed.erase(found);
    // A drawing is drawn at the size it is shown; any other picture's size is
    // the file's, checked before the page decoded a pixel. A picture the
    // browser could not open has no size.
    const bool sized = picture.decoded || picture.width != 0;
    if (sized && kind != FileKind::svg && !withinCap(name, picture.width, picture.height, error)) return false;
    if (!picture.decoded) {
        error = name + " cannot be read as " + fileKindName(kind) + ": " + picture.failure;
        return false;
    }
    const int orientation = kind == FileKind::jpeg ? jpegOrientation(file) : 1;
    // The note gives the size as the file stores it, before the turn:
    // orientations 5 to 8 turn by a quarter.
    const bool quarterTurn = orientation >= 5;
    out.image = std::move(picture.pixels);
    out.kind = kind;
    out.description = sizeText(quarterTurn ? picture.height : picture.width, quarterTurn ? picture.width : picture.height) +
                      " " + formatName(kind);
    if (kind == FileKind::svg) out.description += ", drawn at " + sizeText(out.image.width, out.image.height);
    if (orientation > 1) out.description += ", turned upright (EXIF orientation " + std::to_string(orientation) + ")";
    return true;
}

}  // namespace assetkit

// The page's side (maker-worker.js), before each run with a picture that is
// not a PNG. `width` x `height` is the picture's size as the browser reports
// it (upright; a drawing's own size).
extern "C" {

// Whether the page may decode a picture of that size at all.
EMSCRIPTEN_KEEPALIVE int maker_picture_within_cap(uint32_t width, uint32_t height) {
    std::string unused;
    return assetkit::withinCap("", width, height, unused) ? 1 : 0;
}

// Room for the decoded pixels (`shownWidth` x `shownHeight`, RGBA), which the
// page writes there; the picture named `name` is then taken as decoded.
EMSCRIPTEN_KEEPALIVE uint8_t* maker_picture_pixels(const char* name, uint32_t width, uint32_t height,
                                                   uint32_t shownWidth, uint32_t shownHeight) {
    assetkit::PagePicture& picture = assetkit::handed[name];
    picture = {width, height, true, "", {shownWidth, shownHeight, {}}};
    picture.pixels.rgba.assign(static_cast<size_t>(shownWidth) * shownHeight * 4, 0);
    return picture.pixels.rgba.data();
}

// The picture named `name` could not be decoded, or was not, being too large
// (a size of 0 x 0: the browser could not even read its size).
EMSCRIPTEN_KEEPALIVE void maker_picture_failed(const char* name, uint32_t width, uint32_t height, const char* why) {
    assetkit::handed[name] = {width, height, false, why, {}};
}

// Before each run: what the last one did not use is dropped.
EMSCRIPTEN_KEEPALIVE void maker_forget_pictures() { assetkit::handed.clear(); }

}  // extern "C"
