// SPDX-License-Identifier: MIT
// From 6-bit colours to 256 palette entries: entry 0 black, entries 234 to 249
// the cycled run, the rest chosen by median cut over the picture's colours;
// then each pixel takes its nearest entry after an ordered dither, which turns
// the smooth gradients into fine patterns instead of bands.
#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_map>

#include "host/tools/make_picture/canvas.h"

namespace picture {
namespace {

using Colour = std::array<int, 3>;  // 6-bit red, green, blue

// One distinct 6-bit colour and how many pixels have it, so the cut weighs colours by area and not
// just by variety.
struct Weighted {
    Colour c;
    uint32_t count;
};

// Rounds to the nearest level and then limits it. The limit matters after the dither, which can
// push a channel below 0 or above 63, and a value outside six bits would spill into its neighbour
// when three channels are packed into one key.
int clamp63(float v) { return std::clamp(static_cast<int>(std::lround(v)), 0, 63); }

// Taken by value because it is reordered in place. A box is a half-open range of that vector, and
// a split sorts only inside its own range, so the other boxes stay valid. The result can be
// shorter than wanted when the picture has too few colours, so callers must go by its size.
std::vector<Colour> medianCut(std::vector<Weighted> colours, size_t wanted) {
    struct Box {
        size_t begin, end;
    };
    std::vector<Box> boxes{{0, colours.size()}};
    // Scores a box as its widest channel range times the square root of its pixel count, and
    // reports that channel. A range of 20 over 400 pixels scores 400 and beats a range of 40 over
    // 25 pixels, which scores 200.
    auto spread = [&](const Box& b, int& axis) {
        int best = -1;
        for (int a = 0; a < 3; ++a) {
            int lo = 63, hi = 0;
            for (size_t i = b.begin; i < b.end; ++i)
                lo = std::min(lo, colours[i].c[a]), hi = std::max(hi, colours[i].c[a]);
            if (hi - lo > best) best = hi - lo, axis = a;
        }
        uint64_t n = 0;
        for (size_t i = b.begin; i < b.end; ++i) n += colours[i].count;
        return best * std::sqrt(static_cast<double>(n));
    };
    while (boxes.size() < wanted) {
        size_t pick = boxes.size();
        int axis = 0;
        double widest = 0;
        for (size_t i = 0; i < boxes.size(); ++i) {
            // A box with a single colour cannot be divided. Once only such boxes are left, pick
            // keeps its start value and the outer loop ends early.
            if (boxes[i].end - boxes[i].begin < 2) continue;
            int a = 0;
            double s = spread(boxes[i], a);
            if (s > widest) widest = s, pick = i, axis = a;
        }
        if (pick == boxes.size()) break;
        Box b = boxes[pick];
        std::sort(colours.begin() + b.begin, colours.begin() + b.end,
                  [axis](const Weighted& l, const Weighted& r) { return l.c[axis] < r.c[axis]; });
        // The cut falls at the weighted median. With counts 5, 1, 1, 1 the total is 8 and the
        // first colour already reaches half, so it gets a box of its own. Stopping before the last
        // colour keeps both halves non-empty.
        uint64_t total = 0, run = 0;
        for (size_t i = b.begin; i < b.end; ++i) total += colours[i].count;
        size_t cut = b.begin + 1;
        for (size_t i = b.begin; i < b.end - 1; ++i) {
            run += colours[i].count;
            cut = i + 1;
            if (run * 2 >= total) break;
        }
        boxes[pick] = {b.begin, cut};
        boxes.push_back({cut, b.end});
    }
    std::vector<Colour> result;
    for (const Box& b : boxes) {
        double sum[3] = {0, 0, 0}, n = 0;
        for (size_t i = b.begin; i < b.end; ++i) {
            // Each box becomes the mean of its colours weighted by pixels, so a common shade is
            // hardly moved by rare ones.
            for (int a = 0; a < 3; ++a) sum[a] += colours[i].c[a] * static_cast<double>(colours[i].count);
            n += colours[i].count;
        }
        result.push_back({clamp63(sum[0] / n), clamp63(sum[1] / n), clamp63(sum[2] / n)});
    }
    return result;
}

// A squared distance, good only for comparing, in which green differences count most and blue
// least.
int distance(const Colour& a, const uint8_t* p) {
    int dr = a[0] - p[0], dg = a[1] - p[1], db = a[2] - p[2];
    return 3 * dr * dr + 4 * dg * dg + 2 * db * db;
}

constexpr int bayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

}  // namespace

Indexed quantize(const Canvas& canvas) {
    Indexed out;
    std::fill(std::begin(out.palette), std::end(out.palette), 0);
    for (int k = 0; k < cycleCount; ++k) {
        Rgb c = cycleColour(k);
        out.palette[3 * (cycleFirst + k)] = static_cast<uint8_t>(clamp63(c.r));
        out.palette[3 * (cycleFirst + k) + 1] = static_cast<uint8_t>(clamp63(c.g));
        out.palette[3 * (cycleFirst + k) + 2] = static_cast<uint8_t>(clamp63(c.b));
    }

    std::unordered_map<int, uint32_t> histogram;
    for (size_t i = 0; i < canvas.colour.size(); ++i) {
        // Pixels with a phase get their colour from the cycled run, so they must not use up chosen
        // entries.
        if (canvas.phase[i] >= 0) continue;
        const Rgb& c = canvas.colour[i];
        ++histogram[(clamp63(c.r) << 12) | (clamp63(c.g) << 6) | clamp63(c.b)];
    }
    std::vector<Weighted> colours;
    for (const auto& [key, count] : histogram) colours.push_back({{key >> 12, (key >> 6) & 63, key & 63}, count});

    // Entry 0 stays black and the cycled run is reserved, which leaves 239 entries for the median
    // cut.
    std::vector<int> freeEntries;
    for (int k = 1; k < 256; ++k)
        if (k < cycleFirst || k >= cycleFirst + cycleCount) freeEntries.push_back(k);
    std::vector<Colour> chosen = medianCut(colours, freeEntries.size());
    // Orders the entries from dark to light with the weights that distance uses. This has to come
    // before any pixel is matched, since pixels store entry numbers.
    std::sort(chosen.begin(), chosen.end(), [](const Colour& a, const Colour& b) {
        return a[0] * 3 + a[1] * 4 + a[2] * 2 < b[0] * 3 + b[1] * 4 + b[2] * 2;
    });
    for (size_t i = 0; i < chosen.size(); ++i)
        for (int a = 0; a < 3; ++a) out.palette[3 * freeEntries[i] + a] = static_cast<uint8_t>(chosen[i][a]);
    // Only entries that were filled may be matched, plus black. The cycled run is left out so that
    // still parts of the picture do not start to move.
    std::vector<int> usable{0};
    for (size_t i = 0; i < chosen.size(); ++i) usable.push_back(freeEntries[i]);

    // Remembers the answer for each dithered colour, so the search through the palette runs once
    // per colour and not once per pixel.
    std::unordered_map<int, uint8_t> nearest;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            size_t i = static_cast<size_t>(y) * width + x;
            if (canvas.phase[i] >= 0) {
                out.pixels[i] = static_cast<uint8_t>(cycleFirst + canvas.phase[i]);
                continue;
            }
            // Runs from -0.47 to +0.47, so after the factor 2.2 a channel moves by about one level
            // at most, up or down.
            float dither = (bayer[y & 3][x & 3] + 0.5f) / 16.0f - 0.5f;
            const Rgb& c = canvas.colour[i];
            Colour d{clamp63(c.r + dither * 2.2f), clamp63(c.g + dither * 2.2f), clamp63(c.b + dither * 2.2f)};
            int key = (d[0] << 12) | (d[1] << 6) | d[2];
            auto found = nearest.find(key);
            if (found == nearest.end()) {
                int best = 0, bestDistance = 1 << 30;
                for (int k : usable) {
                    int dd = distance(d, &out.palette[3 * k]);
                    // On a tie the earlier entry wins, which means black first and then the darker
                    // one.
                    if (dd < bestDistance) bestDistance = dd, best = k;
                }
                found = nearest.emplace(key, static_cast<uint8_t>(best)).first;
            }
            out.pixels[i] = found->second;
        }
    }
    return out;
}

}  // namespace picture
