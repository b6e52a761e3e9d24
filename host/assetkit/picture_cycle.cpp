// SPDX-License-Identifier: MIT
// The loader rotates palette entries 234-249 by one entry every two
// retraces, so a pixel drawn in entry 234 + k shows, n steps later, the
// colour entry 234 + (k + n) mod 16 held at the start. The ramp in those
// entries is nine levels of brightness, up over 234-242 and down over
// 243-249: every flowing pixel runs through the levels and back, once in 16
// steps (0.46 s at 70 Hz). What makes that a shimmer and not a flash:
//
// - The levels are the flowing pixels' own colours: level l is the mean
//   colour of the l-th ninth of them by brightness, so each pixel starts in a
//   colour near its own and never goes beyond the brightest and darkest
//   colours the region already has.
// - A pixel between the ends has two entries of its level, one on the way
//   up and one on the way down. Neighbours take them in turn (a 4x4
//   dispersed pattern), so while half of them brighten the other half
//   darken: the region as a whole keeps its brightness, and along a gradient
//   the colours run in both directions, as light does on water.
#include "host/assetkit/picture_cycle.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace assetkit {
namespace {

constexpr int levels = 9;  // entries 234-242 up, 243-249 down again
constexpr int screenPixels = pictureWidth * pictureHeight;
// The automatic choice: at most one pixel in this many of the picture, and
// only pixels at least this bright (brightness plus half the colourfulness,
// 0 to 382): a dark picture keeps its shadows still.
constexpr int automaticShare = 16;
constexpr int automaticFloor = 128;
constexpr size_t fewestFlowing = 64;  // fewer than this would not be seen to flow

// A 4x4 ordered-dither matrix (Bayer): thresholds 0 to 15 spread so that any
// run of them is evenly mixed.
constexpr uint8_t bayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

int brightness(const uint8_t* p) { return (299 * p[0] + 587 * p[1] + 114 * p[2] + 500) / 1000; }
int score(const uint8_t* p) {
    int high = std::max({p[0], p[1], p[2]}), low = std::min({p[0], p[1], p[2]});
    return brightness(p) + (high - low) / 2;
}

bool inside(const Letterbox& placed, int x, int y) {
    return x >= placed.left && x < placed.left + placed.width && y >= placed.top && y < placed.top + placed.height;
}

std::string hexText(const std::array<int, 3>& rgb) {
    return hexColour(static_cast<uint8_t>(rgb[0]), static_cast<uint8_t>(rgb[1]), static_cast<uint8_t>(rgb[2]));
}

void chooseAutomatically(const std::vector<uint8_t>& screen, const Letterbox& placed, CycleSelection& out) {
    std::array<size_t, 383> histogram{};
    for (int y = placed.top; y < placed.top + placed.height; ++y)
        for (int x = placed.left; x < placed.left + placed.width; ++x)
            ++histogram[static_cast<size_t>(score(&screen[4 * (static_cast<size_t>(y) * pictureWidth + x)]))];
    // The lowest score whose pixels and all brighter ones are at most the share.
    const size_t share = static_cast<size_t>(placed.width) * placed.height / automaticShare;
    int threshold = static_cast<int>(histogram.size());
    size_t taken = 0;
    while (threshold > automaticFloor && taken + histogram[static_cast<size_t>(threshold - 1)] <= share)
        taken += histogram[static_cast<size_t>(--threshold)];
    for (size_t i = 0; i < static_cast<size_t>(screenPixels); ++i) {
        int x = static_cast<int>(i % pictureWidth), y = static_cast<int>(i / pictureWidth);
        out.flows[i] = inside(placed, x, y) && score(&screen[4 * i]) >= threshold;
    }
    out.what = "the brightest and most colourful";
}

}  // namespace

bool chooseCycling(const std::vector<uint8_t>& screen, const Letterbox& placed, const PictureOptions& options,
                   CycleSelection& out, std::string& error) {
    out.flows.assign(screenPixels, 0);
    switch (options.cycle) {
        case CycleChoice::none: out.what = "none"; break;
        case CycleChoice::automatic: chooseAutomatically(screen, placed, out); break;
        case CycleChoice::colours: {
            const ColourRange& range = options.cycleColours;
            for (size_t i = 0; i < static_cast<size_t>(screenPixels); ++i) {
                const uint8_t* p = &screen[4 * i];
                bool within = inside(placed, static_cast<int>(i % pictureWidth), static_cast<int>(i / pictureWidth));
                for (int c = 0; c < 3; ++c) within = within && p[c] >= range.low[c] && p[c] <= range.high[c];
                out.flows[i] = within;
            }
            out.what = "those within the colours " + hexColour(range.low[0], range.low[1], range.low[2]) + ":" +
                       hexColour(range.high[0], range.high[1], range.high[2]);
            break;
        }
        case CycleChoice::mask: {
            const RgbaPixels& mask = options.cycleMask;
            // The mask must lie over the picture: the same shape, to within a pixel in a hundred.
            const double maskAspect = static_cast<double>(mask.width) / std::max<uint32_t>(mask.height, 1),
                         pictureAspect = static_cast<double>(placed.width) / placed.height;
            if (mask.width == 0 || mask.height == 0 || mask.rgba.size() != size_t{mask.width} * mask.height * 4 ||
                std::abs(maskAspect / pictureAspect - 1) > 0.01) {
                error = options.maskName + " is " + std::to_string(mask.width) + "x" + std::to_string(mask.height) +
                        ", not the shape of the picture; paint the mask over the picture itself, at its size";
                return false;
            }
            std::vector<uint8_t> scaled = scaleIntoScreen(mask, placed);
            for (size_t i = 0; i < static_cast<size_t>(screenPixels); ++i)
                out.flows[i] = inside(placed, static_cast<int>(i % pictureWidth), static_cast<int>(i / pictureWidth)) &&
                               brightness(&scaled[4 * i]) >= 128;
            out.what = options.maskWhat.empty() ? "the white pixels of " + options.maskName : options.maskWhat;
            break;
        }
    }
    out.count = static_cast<size_t>(std::count(out.flows.begin(), out.flows.end(), 1));
    if (out.count < fewestFlowing && options.cycle != CycleChoice::none) {
        out.flows.assign(screenPixels, 0);
        out.count = 0;
    }
    return true;
}

std::string paintCycling(const std::vector<uint8_t>& screen, const CycleSelection& selection,
                         const PictureOptions& options, PictureAsset& out) {
    std::array<std::array<int, 3>, levels> colours{};
    if (selection.count > 0) {
        // Each flowing pixel's place among them by brightness, 0 to 9: its
        // level, dithered where the place lies between two.
        std::array<size_t, 256> byBrightness{};
        for (size_t i = 0; i < selection.flows.size(); ++i)
            if (selection.flows[i]) ++byBrightness[static_cast<size_t>(brightness(&screen[4 * i]))];
        std::array<size_t, 257> below{};
        for (size_t v = 0; v < 256; ++v) below[v + 1] = below[v] + byBrightness[v];
        std::array<std::array<uint64_t, 3>, levels> sums{};
        std::array<uint64_t, levels> counts{};
        std::vector<int8_t> levelOf(selection.flows.size(), -1);
        for (size_t i = 0; i < selection.flows.size(); ++i) {
            if (!selection.flows[i]) continue;
            const uint8_t* p = &screen[4 * i];
            size_t v = static_cast<size_t>(brightness(p));
            double place = (static_cast<double>(below[v]) + 0.5 * static_cast<double>(byBrightness[v])) /
                           static_cast<double>(selection.count) * levels;
            int x = static_cast<int>(i % pictureWidth), y = static_cast<int>(i / pictureWidth);
            int level = std::clamp(static_cast<int>(place - 0.5 + (bayer[y & 3][x & 3] + 0.5) / 16.0), 0, levels - 1);
            levelOf[i] = static_cast<int8_t>(level);
            for (int c = 0; c < 3; ++c) sums[static_cast<size_t>(level)][static_cast<size_t>(c)] += p[c];
            ++counts[static_cast<size_t>(level)];
            // Levels 0 and 8 have one entry each; between them, neighbours go
            // up and down in turn.
            bool up = level == 0 || level == levels - 1 || bayer[(y + 1) & 3][(x + 2) & 3] < 8;
            out.pixels[i] = static_cast<uint8_t>(up ? firstCycledEntry + level : firstCycledEntry + cycledEntries - level);
        }
        for (int l = 0; l < levels; ++l)
            for (int c = 0; c < 3; ++c)
                colours[static_cast<size_t>(l)][static_cast<size_t>(c)] =
                    counts[static_cast<size_t>(l)] == 0
                        ? -1
                        : static_cast<int>((sums[static_cast<size_t>(l)][static_cast<size_t>(c)] +
                                            counts[static_cast<size_t>(l)] / 2) /
                                           counts[static_cast<size_t>(l)]);
        // A level no pixel fell into takes the colour of the nearest one below (or above).
        for (int l = 1; l < levels; ++l)
            if (colours[static_cast<size_t>(l)][0] < 0) colours[static_cast<size_t>(l)] = colours[static_cast<size_t>(l - 1)];
        for (int l = levels - 2; l >= 0; --l)
            if (colours[static_cast<size_t>(l)][0] < 0) colours[static_cast<size_t>(l)] = colours[static_cast<size_t>(l + 1)];
    }
    const bool ownColours = selection.count > 0 && !options.rampChosen;
    if (!ownColours) {
        for (int l = 0; l < levels; ++l)
            for (int c = 0; c < 3; ++c)
                colours[static_cast<size_t>(l)][static_cast<size_t>(c)] =
                    (options.ramp.from[c] * (levels - 1 - l) + options.ramp.to[c] * l + (levels - 1) / 2) / (levels - 1);
    }
    for (int k = 0; k < cycledEntries; ++k) {
        int level = k < levels ? k : cycledEntries - k;
        for (int c = 0; c < 3; ++c)
            out.palette[3 * (firstCycledEntry + k) + c] =
                nearestDacLevel(static_cast<uint8_t>(colours[static_cast<size_t>(level)][static_cast<size_t>(c)]));
    }
    const std::string ramp = hexText(colours[0]) + " to " + hexText(colours[levels - 1]);
    if (options.cycle == CycleChoice::none)
        return "nothing flows (--cycle none): entries 234-249 hold the ramp " + cycleRampText(options.ramp) +
               ", which no pixel uses";
    if (selection.count == 0)
        return "nothing flows: fewer than " + std::to_string(fewestFlowing) + " pixels are " + selection.what +
               " (choose them with --cycle-mask FILE or --cycle-colours FROM:TO); entries 234-249 hold the ramp " +
               cycleRampText(options.ramp) + ", which no pixel uses";
    const double percent = 100.0 * static_cast<double>(selection.count) / screenPixels;
    char share[16];
    std::snprintf(share, sizeof share, "%.1f%%", percent);
    return thousands(selection.count) + " pixels flow in the show (" + selection.what + ", " + share +
           " of the screen), in entries 234-249: a ramp " + (ownColours ? "of their own colours" : "chosen with --ramp") +
           " from " + ramp + " and back";
}

}  // namespace assetkit
