// SPDX-License-Identifier: MIT
#include "host/assetkit/picture_convert.h"

#include "host/assetkit/picture_cycle.h"

#include <libimagequant.h>
#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace assetkit {
namespace {

// Converts decoded RGBA pixels of varying size into a 640x480 picture with a 6-bit palette.
// convertPicture drives the work: it checks the input, places and scales it, has chooseCycling
// mark the flowing pixels, reduces the others with quantise, packs the palette entries they use
// from 0 up, and hands the result to paintCycling. Index i means the same screen pixel in the
// scaled picture, the flow flags and the palette indices, so these buffers must keep one size and
// row order. The remaining functions parse and print colours and counts, and round 8-bit values to
// DAC levels.
constexpr int screenWidth = pictureWidth;
constexpr int screenHeight = pictureHeight;
// The DAC keeps six of eight bits: libimagequant posterises its palette to
// the same levels, (v6 << 2) | (v6 >> 4), so it dithers with what is shown.
constexpr int dacDroppedBits = 2;
// Four bits give sixteen precomputed filter positions between neighbouring source pixels on each
// axis.
constexpr int filterSubsampleBits = 4;

struct Quantised {
    std::vector<uint8_t> indices;     // 640x480, each below `colours`
    std::vector<uint8_t> paletteRgb;  // `colours` entries, 8-bit values the DAC can show exactly
    int colours = 0;
};

// Looks at the alpha bytes alone, every fourth from offset 3, and stops at the first that is not
// 255.
bool opaque(const RgbaPixels& image) {
    for (size_t i = 3; i < image.rgba.size(); i += 4)
        if (image.rgba[i] != 0xFF) return false;
    return true;
}

// pixman's a8b8g8r8 is a 32-bit word 0xAABBGGRR: on a little-endian host the
// bytes R, G, B, A, the decoders' own order. pixman takes it premultiplied: an
// opaque picture is that already and is read in place; any other is
// premultiplied into a copy, which laid over black with alpha 255 afterwards
// is the picture over black.
std::vector<uint32_t> premultipliedWords(const RgbaPixels& image) {
    std::vector<uint32_t> words(image.rgba.size() / 4);
    const uint8_t* p = image.rgba.data();
    for (size_t i = 0; i < words.size(); ++i, p += 4) {
        uint32_t a = p[3];
        // Adding 127 before the division rounds to nearest: 200 at alpha 128 is 25727 / 255 = 100.
        // Alpha 0 gives black whatever the colour was.
        auto over = [a](uint32_t c) { return (c * a + 127) / 255; };
        words[i] = 0xFF000000u | over(p[0]) << 16 | over(p[1]) << 8 | over(p[2]);
    }
    return words;
}

}  // namespace

// The smaller of the two ratios decides, so neither side overflows: 1000x500 has 0.64 and 0.96,
// takes 0.64 and becomes 640x320 at (0, 80). The clamp keeps a very thin picture visible: 10000x1
// would round to a height of 0 and gets 1. Both sizes must be above 0, since they are divisors;
// convertPicture checks that first. An odd remainder leaves the wider bar on the right or at the
// bottom.
Letterbox fitToScreen(uint32_t width, uint32_t height) {
    Letterbox placed;
    double scale = std::min(static_cast<double>(screenWidth) / width, static_cast<double>(screenHeight) / height);
    placed.width = std::clamp(static_cast<int>(std::lround(width * scale)), 1, screenWidth);
    placed.height = std::clamp(static_cast<int>(std::lround(height * scale)), 1, screenHeight);
    placed.left = (screenWidth - placed.width) / 2;
    placed.top = (screenHeight - placed.height) / 2;
    return placed;
}

std::vector<uint8_t> scaleIntoScreen(const RgbaPixels& image, const Letterbox& placed) {
    const uint32_t width = image.width, height = image.height;
    std::vector<uint32_t> copy;
    uint32_t* bits = nullptr;
    pixman_format_code_t format = PIXMAN_a8b8g8r8;
    // `bits` and `format` must change together: the decoder's bytes have red lowest in the word,
    // the premultiplied words have blue lowest. A mismatch would swap red and blue.
    if (opaque(image)) {
        // pixman reads a source image and never writes it.
        bits = reinterpret_cast<uint32_t*>(const_cast<uint8_t*>(image.rgba.data()));
    } else {
        copy = premultipliedWords(image);
        bits = copy.data();
        format = PIXMAN_a8r8g8b8;
    }
    // Starts as opaque black because the composite below writes only the placed rectangle; what it
    // leaves untouched becomes the bars.
    std::vector<uint32_t> screen(static_cast<size_t>(screenWidth) * screenHeight, 0xFF000000u);
    // pixman works directly on these buffers without taking ownership, so `image`, `copy` and
    // `screen` must outlive the two pixman images. Row strides are in bytes, hence the factor 4.
    pixman_image_t* from =
        pixman_image_create_bits(format, static_cast<int>(width), static_cast<int>(height), bits, static_cast<int>(width * 4));
    pixman_image_t* to =
        pixman_image_create_bits(PIXMAN_a8r8g8b8, screenWidth, screenHeight, screen.data(), screenWidth * 4);
    // Destination pixels map back to source pixels: source per destination.
    double sx = static_cast<double>(width) / placed.width, sy = static_cast<double>(height) / placed.height;
    pixman_transform_t transform;
    pixman_transform_init_scale(&transform, pixman_double_to_fixed(sx), pixman_double_to_fixed(sy));
    pixman_image_set_transform(from, &transform);
    // Shrinking averages the source pixels under each screen pixel (a box);
    // enlarging interpolates between them.
    const bool shrinking = sx > 1 || sy > 1;
    int values = 0;
    // The filter scale does not go below 1, so enlarging still interpolates over whole source
    // pixels. One shrinking axis switches both axes to the box kernel. For 1280x960 both scales
    // are 2, and a screen pixel averages about two source pixels each way.
    pixman_fixed_t* filter = pixman_filter_create_separable_convolution(
        &values, pixman_double_to_fixed(std::max(sx, 1.0)), pixman_double_to_fixed(std::max(sy, 1.0)),
        PIXMAN_KERNEL_LINEAR, PIXMAN_KERNEL_LINEAR, shrinking ? PIXMAN_KERNEL_BOX : PIXMAN_KERNEL_IMPULSE,
        shrinking ? PIXMAN_KERNEL_BOX : PIXMAN_KERNEL_IMPULSE, filterSubsampleBits, filterSubsampleBits);
    pixman_image_set_filter(from, PIXMAN_FILTER_SEPARABLE_CONVOLUTION, filter, values);
    // The image keeps its own copy of the filter values, so the array can go at once.
    std::free(filter);
    pixman_image_set_repeat(from, PIXMAN_REPEAT_PAD);  // edges keep their colour instead of fading to black
    pixman_image_composite32(PIXMAN_OP_SRC, from, nullptr, to, 0, 0, 0, 0, placed.left, placed.top, placed.width,
                             placed.height);
    pixman_image_unref(from);
    pixman_image_unref(to);

    std::vector<uint8_t> out(screen.size() * 4);
    // Unpacks by shifts, which gives the byte order R, G, B, A whatever the host's. Alpha is set
    // to 255 outright, as the picture already lies over black.
    for (size_t i = 0; i < screen.size(); ++i) {
        out[4 * i] = static_cast<uint8_t>(screen[i] >> 16);
        out[4 * i + 1] = static_cast<uint8_t>(screen[i] >> 8);
        out[4 * i + 2] = static_cast<uint8_t>(screen[i]);
        out[4 * i + 3] = 0xFF;
    }
    return out;
}

namespace {

// Reduces a 640x480 RGBA picture to at most `maxColours` colours on the DAC's
// 6-bit grid, with full dithering; false with libimagequant's complaint.
bool quantise(const std::vector<uint8_t>& rgba, int maxColours, Quantised& out, std::string& error) {
    liq_attr* attr = liq_attr_create();
    liq_set_max_colors(attr, maxColours);
    liq_set_min_posterization(attr, dacDroppedBits);
    // The scale runs from 1, slowest and best, to 10.
    liq_set_speed(attr, 3);
    liq_set_quality(attr, 0, 100);  // the best it can do, never a refusal
    liq_image* image = liq_image_create_rgba(attr, rgba.data(), screenWidth, screenHeight, 0);
    liq_result* result = nullptr;
    // A failed image creation is turned into a status too, so both failures leave through the same
    // message and clean-up below.
    liq_error status = image != nullptr ? liq_image_quantize(image, attr, &result) : LIQ_OUT_OF_MEMORY;
    bool ok = status == LIQ_OK;
    if (ok) {
        liq_set_dithering_level(result, 1.0f);
        out.indices.assign(static_cast<size_t>(screenWidth) * screenHeight, 0);
        // Remapping comes before the palette is read because libimagequant makes its last palette
        // refinements while remapping; read earlier, the colours could differ from those the
        // indices were dithered for.
        ok = liq_write_remapped_image(result, image, out.indices.data(), out.indices.size()) == LIQ_OK;
        const liq_palette* palette = liq_get_palette(result);
        out.colours = static_cast<int>(palette->count);
        out.paletteRgb.resize(static_cast<size_t>(out.colours) * 3);
        for (int k = 0; k < out.colours; ++k) {
            // The palette belongs to `result`, so its entries are copied out before that is
            // destroyed.
            out.paletteRgb[3 * k] = palette->entries[k].r;
            out.paletteRgb[3 * k + 1] = palette->entries[k].g;
            out.paletteRgb[3 * k + 2] = palette->entries[k].b;
        }
        liq_result_destroy(result);
    }
    if (!ok)
        error = "libimagequant could not reduce the colours (error " + std::to_string(static_cast<int>(status)) + ")";
    if (image != nullptr) liq_image_destroy(image);
    liq_attr_destroy(attr);
    return ok;
}

// Takes exactly six digits in either case: "6080ff" gives 96, 128, 255. A bad digit later in the
// text leaves the earlier channels already written, so callers parse into locals and copy only on
// success.
bool parseHexColour(const std::string& text, uint8_t (&rgb)[3]) {
    if (text.size() != 6) return false;
    for (int k = 0; k < 3; ++k) {
        unsigned value = 0;
        for (int d = 0; d < 2; ++d) {
            char c = text[2 * k + d];
            int digit = c >= '0' && c <= '9'   ? c - '0'
                        : c >= 'a' && c <= 'f' ? c - 'a' + 10
                        : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                               : -1;
            if (digit < 0) return false;
            value = value * 16 + static_cast<unsigned>(digit);
        }
        rgb[k] = static_cast<uint8_t>(value);
    }
    return true;
}

std::string hex(const uint8_t (&rgb)[3]) { return assetkit::hexColour(rgb[0], rgb[1], rgb[2]); }

std::string entryRange(int colours) {
    // Zero needs its own wording, since the range would otherwise end at entry -1. It occurs when
    // every pixel flows.
    if (colours == 0) return "no still colours";
    return colours == 1 ? "1 colour (entry 0)"
                        : std::to_string(colours) + " colours (entries 0-" + std::to_string(colours - 1) + ")";
}

}  // namespace

ImportReport convertPicture(const RgbaPixels& image, const PictureOptions& options, PictureAsset& out) {
    ImportReport report;
    // Widened before multiplying: 65536x65536 would wrap to 0 in 32 bits.
    const uint64_t pixelCount = uint64_t{image.width} * image.height;
    if (pixelCount == 0) {
        report.error = "the picture has no pixels";
        return report;
    }
    if (pixelCount > largestDecodedPixels) {
        report.error = "the picture is " + std::to_string(image.width) + "x" + std::to_string(image.height) +
                       ", too large to convert (at most 40 million pixels; scale it down first)";
        return report;
    }
    // The scaler reads width * height * 4 bytes on trust, so a shorter buffer has to be refused
    // here.
    if (image.rgba.size() != pixelCount * 4) {
        report.error = "the picture's pixels are " + std::to_string(image.rgba.size()) + " bytes, not the " +
                       std::to_string(pixelCount * 4) + " of " + std::to_string(image.width) + "x" +
                       std::to_string(image.height) + " RGBA";
        return report;
    }
    const Letterbox placed = fitToScreen(image.width, image.height);
    const std::vector<uint8_t> screen = scaleIntoScreen(image, placed);
    CycleSelection flowing;
    if (!chooseCycling(screen, placed, options, flowing, report.error)) return report;

    // The flowing pixels are made transparent for libimagequant: they all
    // fall into one extra entry of their own, exactly, so they neither take
    // a share of entries 0-233 nor spread dithering error into their
    // neighbours. That entry is dropped again below.
    std::vector<uint8_t> still = screen;
    for (size_t i = 0; i < flowing.flows.size(); ++i)
        if (flowing.flows[i]) std::fill_n(&still[4 * i], 4, 0);
    Quantised reduced;
    // The limit is 234 colours, or 235 when the flowing pixels need their extra entry. The result
    // may hold fewer.
    if (!quantise(still, convertedColours + (flowing.count > 0 ? 1 : 0), reduced, report.error)) return report;

    // The entries the still pixels use, renumbered from 0 in their order.
    std::vector<int> renumbered(static_cast<size_t>(reduced.colours), -1);
    int colours = 0;
    // Two passes: this one marks each used entry with 0, the next replaces the marks by a running
    // count. With five entries of which still pixels use 0, 2 and 4, the table becomes 0, -1, 1,
    // -1, 2 and `colours` is 3. The count must not pass 234, or still colours would run into the
    // cycled entries.
    for (size_t i = 0; i < reduced.indices.size(); ++i)
        if (!flowing.flows[i] && renumbered[reduced.indices[i]] < 0) renumbered[reduced.indices[i]] = 0;
    for (int& entry : renumbered)
        if (entry == 0) entry = colours++;
    PictureAsset picture;
    picture.pixels.resize(reduced.indices.size());
    // Starting from zeros leaves palette entries without a colour black.
    picture.palette.assign(paletteEntries * 3, 0);
    for (int k = 0; k < reduced.colours; ++k)
        if (renumbered[static_cast<size_t>(k)] >= 0)
            for (int c = 0; c < 3; ++c)
                picture.palette[3 * renumbered[static_cast<size_t>(k)] + c] =
                    nearestDacLevel(reduced.paletteRgb[3 * static_cast<size_t>(k) + c]);
    // Flowing pixels are skipped because their entry may have no new number: -1 would be stored as
    // 255. They stay 0 until paintCycling gets the picture.
    for (size_t i = 0; i < reduced.indices.size(); ++i)
        if (!flowing.flows[i]) picture.pixels[i] = static_cast<uint8_t>(renumbered[reduced.indices[i]]);
    const std::string flow = paintCycling(screen, flowing, options, picture);

    std::string fit = image.width == static_cast<uint32_t>(placed.width) &&
                              image.height == static_cast<uint32_t>(placed.height)
                          ? std::string("not scaled")
                          : "scaled to " + std::to_string(placed.width) + "x" + std::to_string(placed.height);
    if (placed.width < pictureWidth || placed.height < pictureHeight)
        fit += ", at (" + std::to_string(placed.left) + ", " + std::to_string(placed.top) + ") with black bars";
    report.notes.push_back("converted: " + fit + ", " + entryRange(colours) +
                           ", dithered by libimagequant on the DAC's 6-bit levels");
    report.notes.push_back(flow);
    // The picture is built in a local and moved out last, after the early returns, so a failure
    // cannot leave `out` half filled.
    out = std::move(picture);
    return report;
}

bool parseColourRange(const std::string& text, ColourRange& range, std::string& error) {
    size_t colon = text.find(':');
    uint8_t a[3], b[3];
    if (colon == std::string::npos || !parseHexColour(text.substr(0, colon), a) || !parseHexColour(text.substr(colon + 1), b)) {
        error = "bad colour range \"" + text + "\"; expected two hex colours FROM:TO, for example 000020:6080ff";
        return false;
    }
    // Each channel is sorted separately, so the result is the box around both colours:
    // ff0000:0000ff becomes 000000 to ff00ff and takes in purple as well.
    for (int c = 0; c < 3; ++c) {
        range.low[c] = std::min(a[c], b[c]);
        range.high[c] = std::max(a[c], b[c]);
    }
    return true;
}

// Keeps the two colours in the order written, unlike parseColourRange, because a ramp has a
// direction. A second colon is refused, as the part after the first must be six digits long.
bool parseCycleRamp(const std::string& text, CycleRamp& ramp, std::string& error) {
    size_t colon = text.find(':');
    CycleRamp parsed;
    if (colon == std::string::npos || !parseHexColour(text.substr(0, colon), parsed.from) ||
        !parseHexColour(text.substr(colon + 1), parsed.to)) {
        error = "bad ramp \"" + text + "\"; expected two hex colours FROM:TO, for example 000c30:90ffff";
        return false;
    }
    ramp = parsed;
    return true;
}

std::string cycleRampText(const CycleRamp& ramp) { return hex(ramp.from) + ":" + hex(ramp.to); }

std::string hexColour(uint8_t red, uint8_t green, uint8_t blue) {
    // Six digits and the NUL take seven of the eight bytes.
    char text[8];
    std::snprintf(text, sizeof text, "%02x%02x%02x", red, green, blue);
    return text;
}

std::string thousands(size_t count) {
    std::string digits = std::to_string(count), out;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in where the digits left are a multiple of three: in 4245, before the 2.
        // The test on i keeps 245 from starting with one.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

// Makes a rounded linear guess, then compares it and its two neighbours by the colour each shows
// on screen, since those colours are not evenly spaced: level 15 shows 60 and level 16 shows 65.
// Only a strictly smaller distance replaces the guess, so a tie keeps it: 58 gives guess 14 (56),
// level 15 (60) is equally far, and 14 stays.
uint8_t nearestDacLevel(uint8_t eightBit) {
    int guess = (eightBit * 63 + 127) / 255, best = guess;
    for (int level = guess - 1; level <= guess + 1; ++level) {
        // At the ends a neighbour falls outside the DAC's range: -1 for a guess of 0, 64 for a
        // guess of 63.
        if (level < 0 || level > 63) continue;
        int distance = std::abs(dacLevelOnScreen(static_cast<uint8_t>(level)) - eightBit);
        if (distance < std::abs(dacLevelOnScreen(static_cast<uint8_t>(best)) - eightBit)) best = level;
    }
    return static_cast<uint8_t>(best);
}

}  // namespace assetkit
