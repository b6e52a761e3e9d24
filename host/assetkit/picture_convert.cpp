// SPDX-License-Identifier: MIT
#include "host/assetkit/picture_convert.h"

#include <libimagequant.h>
#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace assetkit {
namespace {

constexpr int screenWidth = 640;
constexpr int screenHeight = 480;
// The DAC keeps six of eight bits: libimagequant posterises its palette to
// the same levels, (v6 << 2) | (v6 >> 4), so it dithers with what is shown.
constexpr int dacDroppedBits = 2;
constexpr int filterSubsampleBits = 4;

// pixman's a8r8g8b8 is a 32-bit word 0xAARRGGBB: on a little-endian host the
// bytes B, G, R, A. The colour is premultiplied; over black with alpha 255
// afterwards that is the colour laid over black.
std::vector<uint32_t> premultipliedWords(const std::vector<uint8_t>& rgba) {
    std::vector<uint32_t> words(rgba.size() / 4);
    for (size_t i = 0; i < words.size(); ++i) {
        uint32_t a = rgba[4 * i + 3];
        auto over = [a](uint32_t c) { return (c * a + 127) / 255; };
        words[i] = 0xFF000000u | over(rgba[4 * i]) << 16 | over(rgba[4 * i + 1]) << 8 | over(rgba[4 * i + 2]);
    }
    return words;
}

}  // namespace

std::vector<uint8_t> scaleToScreen(const std::vector<uint8_t>& rgba, uint32_t width, uint32_t height,
                                   Letterbox& placed) {
    double scale = std::min(static_cast<double>(screenWidth) / width, static_cast<double>(screenHeight) / height);
    placed.width = std::clamp(static_cast<int>(std::lround(width * scale)), 1, screenWidth);
    placed.height = std::clamp(static_cast<int>(std::lround(height * scale)), 1, screenHeight);
    placed.left = (screenWidth - placed.width) / 2;
    placed.top = (screenHeight - placed.height) / 2;

    std::vector<uint32_t> source = premultipliedWords(rgba);
    std::vector<uint32_t> screen(static_cast<size_t>(screenWidth) * screenHeight, 0xFF000000u);
    pixman_image_t* from = pixman_image_create_bits(PIXMAN_a8r8g8b8, static_cast<int>(width), static_cast<int>(height),
                                                    source.data(), static_cast<int>(width * 4));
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
    pixman_fixed_t* filter = pixman_filter_create_separable_convolution(
        &values, pixman_double_to_fixed(std::max(sx, 1.0)), pixman_double_to_fixed(std::max(sy, 1.0)),
        PIXMAN_KERNEL_LINEAR, PIXMAN_KERNEL_LINEAR, shrinking ? PIXMAN_KERNEL_BOX : PIXMAN_KERNEL_IMPULSE,
        shrinking ? PIXMAN_KERNEL_BOX : PIXMAN_KERNEL_IMPULSE, filterSubsampleBits, filterSubsampleBits);
    pixman_image_set_filter(from, PIXMAN_FILTER_SEPARABLE_CONVOLUTION, filter, values);
    std::free(filter);
    pixman_image_set_repeat(from, PIXMAN_REPEAT_PAD);  // edges keep their colour instead of fading to black
    pixman_image_composite32(PIXMAN_OP_SRC, from, nullptr, to, 0, 0, 0, 0, placed.left, placed.top, placed.width,
                             placed.height);
    pixman_image_unref(from);
    pixman_image_unref(to);

    std::vector<uint8_t> out(screen.size() * 4);
    for (size_t i = 0; i < screen.size(); ++i) {
        out[4 * i] = static_cast<uint8_t>(screen[i] >> 16);
        out[4 * i + 1] = static_cast<uint8_t>(screen[i] >> 8);
        out[4 * i + 2] = static_cast<uint8_t>(screen[i]);
        out[4 * i + 3] = 0xFF;
    }
    return out;
}

bool quantise(const std::vector<uint8_t>& rgba, int maxColours, Quantised& out, std::string& error) {
    liq_attr* attr = liq_attr_create();
    liq_set_max_colors(attr, maxColours);
    liq_set_min_posterization(attr, dacDroppedBits);
    liq_set_speed(attr, 3);
    liq_set_quality(attr, 0, 100);  // the best it can do, never a refusal
    liq_image* image = liq_image_create_rgba(attr, rgba.data(), screenWidth, screenHeight, 0);
    liq_result* result = nullptr;
    liq_error status = image != nullptr ? liq_image_quantize(image, attr, &result) : LIQ_OUT_OF_MEMORY;
    bool ok = status == LIQ_OK;
    if (ok) {
        liq_set_dithering_level(result, 1.0f);
        out.indices.assign(static_cast<size_t>(screenWidth) * screenHeight, 0);
        ok = liq_write_remapped_image(result, image, out.indices.data(), out.indices.size()) == LIQ_OK;
        const liq_palette* palette = liq_get_palette(result);
        out.colours = static_cast<int>(palette->count);
        out.paletteRgb.resize(static_cast<size_t>(out.colours) * 3);
        for (int k = 0; k < out.colours; ++k) {
            out.paletteRgb[3 * k] = palette->entries[k].r;
            out.paletteRgb[3 * k + 1] = palette->entries[k].g;
            out.paletteRgb[3 * k + 2] = palette->entries[k].b;
        }
        out.meanSquareError = liq_get_remapping_error(result);
        liq_result_destroy(result);
    }
    if (!ok)
        error = "libimagequant could not reduce the colours (error " + std::to_string(static_cast<int>(status)) + ")";
    if (image != nullptr) liq_image_destroy(image);
    liq_attr_destroy(attr);
    return ok;
}

}  // namespace assetkit
