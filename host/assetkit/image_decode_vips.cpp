// SPDX-License-Identifier: MIT
// decodePicture's formats other than PNG, natively: libvips and its loaders.
#include "host/assetkit/image_decode.h"

#include <vips/vips.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

namespace assetkit {

const char* const pictureFormats = "JPEG, PNG, GIF, WebP, BMP, TGA or SVG";

namespace {

constexpr int stripRows = 64;  // pixels are pulled from the decoder this many rows at a time

// libvips once per process. Loaders that libvips marks untrusted (among them
// ImageMagick and SVG) are blocked, and the two this kit calls by name, only
// after its own check of the file, are let through; nothing is cached between
// calls. ImageMagick takes its limits from the environment when it starts:
// they are set first, as tight as the kit's cap (the policy of the system
// can only make them tighter), with no disk to spill to.
bool startVips(std::string& error) {
    static std::once_flag once;
    static bool started = false;
    static std::string failure;
    std::call_once(once, [] {
        setenv("MAGICK_AREA_LIMIT", "40MP", 0);
        setenv("MAGICK_WIDTH_LIMIT", "65535", 0);
        setenv("MAGICK_HEIGHT_LIMIT", "65535", 0);
        setenv("MAGICK_MEMORY_LIMIT", "512MiB", 0);
        setenv("MAGICK_MAP_LIMIT", "512MiB", 0);
        setenv("MAGICK_DISK_LIMIT", "0", 0);
        if (VIPS_INIT("loader") != 0) {
            failure = vips_error_buffer();
            vips_error_clear();
            return;
        }
        vips_cache_set_max(0);
        // One picture is decoded a run, pulled in strips: one worker thread is
        // all it needs, and the thread pool's shutdown on a damaged file has
        // raced with a worker still starting (an assertion in libvips).
        vips_concurrency_set(1);
        vips_block_untrusted_set(TRUE);
        vips_operation_block_set("VipsForeignLoadSvgBuffer", FALSE);
        vips_operation_block_set("VipsForeignLoadMagickBuffer", FALSE);
        // A damaged file is refused with libvips's error; its warnings
        // (extra bytes, a missing marker) are no business of the user's.
        g_log_set_handler(
            "VIPS", G_LOG_LEVEL_WARNING, [](const gchar*, GLogLevelFlags, const gchar*, gpointer) {}, nullptr);
        started = true;
    });
    if (!started) error = "libvips could not start: " + failure;
    return started;
}

// The first line of libvips's error buffer, which is then cleared.
std::string vipsError() {
    std::string text = vips_error_buffer();
    vips_error_clear();
    size_t newline = text.find('\n');
    if (newline != std::string::npos) text.resize(newline);
    return text.empty() ? std::string("libvips gave no reason") : text;
}

struct Unref {
    void operator()(void* object) const {
        if (object != nullptr) g_object_unref(object);
    }
};
using Image = std::unique_ptr<VipsImage, Unref>;
using Region = std::unique_ptr<VipsRegion, Unref>;

// The size a BMP or TGA header gives, read before ImageMagick sees the file,
// so that the cap holds whatever ImageMagick would allocate for it.
bool headerSize(FileKind kind, const std::vector<uint8_t>& file, uint64_t& width, uint64_t& height) {
    if (kind == FileKind::tga) {
        width = file[12] | file[13] << 8;
        height = file[14] | file[15] << 8;
        return true;
    }
    if (file.size() < 26) return false;
    if (file[14] == 12) {  // OS/2 1.x: 16-bit sizes
        width = file[18] | file[19] << 8;
        height = file[20] | file[21] << 8;
        return true;
    }
    auto word = [&file](size_t at) {
        return static_cast<int32_t>(uint32_t{file[at]} | uint32_t{file[at + 1]} << 8 | uint32_t{file[at + 2]} << 16 |
                                    uint32_t{file[at + 3]} << 24);
    };
    int64_t w = word(18), h = word(22);  // a negative height is a picture stored top row first
    width = static_cast<uint64_t>(w < 0 ? -w : w);
    height = static_cast<uint64_t>(h < 0 ? -h : h);
    return true;
}

// The loader for `kind`, header only: no pixel is decoded yet. A truncated
// file is an error, not a picture with a grey bottom.
VipsImage* openHeader(FileKind kind, const std::vector<uint8_t>& file, double svgScale) {
    void* bytes = const_cast<uint8_t*>(file.data());  // libvips reads the buffer and never writes it
    const size_t size = file.size();
    VipsImage* image = nullptr;
    const VipsAccess access = VIPS_ACCESS_SEQUENTIAL;
    const VipsFailOn failOn = VIPS_FAIL_ON_TRUNCATED;
    int status = -1;
    switch (kind) {
        case FileKind::jpeg:
            status = vips_jpegload_buffer(bytes, size, &image, "access", access, "fail_on", failOn, nullptr);
            break;
        case FileKind::gif:  // the first frame
            status = vips_gifload_buffer(bytes, size, &image, "access", access, "fail_on", failOn, nullptr);
            break;
        case FileKind::webp:
            status = vips_webpload_buffer(bytes, size, &image, "access", access, "fail_on", failOn, nullptr);
            break;
        case FileKind::svg:
            status = vips_svgload_buffer(bytes, size, &image, "access", access, "fail_on", failOn, "scale", svgScale,
                                         nullptr);
            break;
        case FileKind::bmp:
        case FileKind::tga:
            status = vips_magickload_buffer(bytes, size, &image, "access", access, "fail_on", failOn, nullptr);
            break;
        default: break;
    }
    if (status != 0 && image != nullptr) {
        g_object_unref(image);
        image = nullptr;
    }
    return image;
}

// Any band layout and depth to 8-bit sRGB with alpha. Grey, 16-bit and CMYK
// pictures are turned into sRGB by libvips's own colourspace conversion; no
// embedded profile is applied to an RGB picture.
VipsImage* toRgba(VipsImage* in) {
    VipsImage* current = in;
    g_object_ref(current);
    VipsImage* next = nullptr;
    // Each operation makes `next` from `current`, which it then replaces.
    auto step = [&current, &next](int status) {
        g_object_unref(current);
        current = status == 0 ? next : nullptr;
        next = nullptr;
        return current != nullptr;
    };
    const VipsInterpretation kind = vips_image_guess_interpretation(current);
    if (kind != VIPS_INTERPRETATION_sRGB || current->BandFmt != VIPS_FORMAT_UCHAR) {
        if (!step(vips_colourspace(current, &next, VIPS_INTERPRETATION_sRGB, nullptr))) return nullptr;
        if (current->BandFmt != VIPS_FORMAT_UCHAR && !step(vips_cast_uchar(current, &next, nullptr))) return nullptr;
    }
    if (current->Bands == 3 && !step(vips_bandjoin_const1(current, &next, 255.0, nullptr))) return nullptr;
    if (current->Bands > 4 && !step(vips_extract_band(current, &next, 0, "n", 4, nullptr))) return nullptr;
    if (current->Bands != 4) {
        vips_error("loader", "%d bands after conversion to RGBA", current->Bands);
        g_object_unref(current);
        return nullptr;
    }
    return current;
}

// The picture's pixels into `out`, pulled strip by strip in order (the
// loaders were opened for sequential reading).
bool pullPixels(VipsImage* image, RgbaPixels& out) {
    out.width = static_cast<uint32_t>(image->Xsize);
    out.height = static_cast<uint32_t>(image->Ysize);
    out.rgba.assign(static_cast<size_t>(out.width) * out.height * 4, 0);
    Region region(vips_region_new(image));
    const size_t rowBytes = static_cast<size_t>(out.width) * 4;
    for (int top = 0; top < image->Ysize; top += stripRows) {
        VipsRect strip = {0, top, image->Xsize, std::min(stripRows, image->Ysize - top)};
        if (vips_region_prepare(region.get(), &strip) != 0) return false;
        for (int y = strip.top; y < strip.top + strip.height; ++y)
            std::memcpy(&out.rgba[static_cast<size_t>(y) * rowBytes], VIPS_REGION_ADDR(region.get(), 0, y), rowBytes);
    }
    return true;
}

// EXIF orientation 2 to 8 applied by libvips to the decoded pixels: the
// picture as the camera was held. Only a turned picture costs a second copy.
bool turnUpright(RgbaPixels& pixels, int orientation) {
    Image stored(vips_image_new_from_memory(pixels.rgba.data(), pixels.rgba.size(), static_cast<int>(pixels.width),
                                            static_cast<int>(pixels.height), 4, VIPS_FORMAT_UCHAR));
    if (!stored) return false;
    vips_image_set_int(stored.get(), VIPS_META_ORIENTATION, orientation);
    VipsImage* turned = nullptr;
    if (vips_autorot(stored.get(), &turned, nullptr) != 0) return false;
    Image upright(turned);
    RgbaPixels result;
    if (!pullPixels(upright.get(), result)) return false;
    pixels = std::move(result);
    return true;
}

}  // namespace

bool decodeWithLibrary(const std::string& name, const std::vector<uint8_t>& file, FileKind kind, int fitWidth,
                       int fitHeight, DecodedImage& out, std::string& error) {
    if (!startVips(error)) return false;
    uint64_t width = 0, height = 0;
    if ((kind == FileKind::bmp || kind == FileKind::tga) &&
        (!headerSize(kind, file, width, height) || !withinCap(name, width, height, error))) {
        if (error.empty()) error = name + " is damaged: its header ends early";
        return false;
    }
    Image image(openHeader(kind, file, 1.0));
    if (!image) {
        error = name + " cannot be read as " + fileKindName(kind) + ": " + vipsError();
        return false;
    }
    width = static_cast<uint64_t>(image->Xsize);
    height = static_cast<uint64_t>(image->Ysize);
    std::string drawn;
    if (kind == FileKind::svg) {
        // A drawing has no pixels of its own: it is drawn at the size it is shown.
        double scale = std::min(static_cast<double>(fitWidth) / static_cast<double>(width),
                                static_cast<double>(fitHeight) / static_cast<double>(height));
        image.reset(openHeader(kind, file, scale));
        if (!image) {
            error = name + " cannot be drawn: " + vipsError();
            return false;
        }
        drawn = ", drawn at " + sizeText(static_cast<uint64_t>(image->Xsize), static_cast<uint64_t>(image->Ysize));
    } else if (!withinCap(name, width, height, error)) {
        return false;
    }
    // EXIF orientation: a camera's JPEG and the formats that carry EXIF the
    // same way. ImageMagick turns a BMP or TGA itself and reports the turn it
    // made, which must not be made twice.
    const bool exif = kind == FileKind::jpeg || kind == FileKind::webp;
    const int orientation = exif ? vips_image_get_orientation(image.get()) : 1;
    Image rgba(toRgba(image.get()));
    if (!rgba || !pullPixels(rgba.get(), out.image)) {
        error = name + " is damaged: " + vipsError();
        return false;
    }
    if (orientation > 1 && orientation <= 8 && !turnUpright(out.image, orientation)) {
        error = name + ": its EXIF orientation could not be applied: " + vipsError();
        return false;
    }
    out.kind = kind;
    out.description = sizeText(width, height) + " " + formatName(kind) + drawn;
    if (orientation > 1 && orientation <= 8)
        out.description += ", turned upright (EXIF orientation " + std::to_string(orientation) + ")";
    return true;
}

}  // namespace assetkit
