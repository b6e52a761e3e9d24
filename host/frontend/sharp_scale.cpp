// SPDX-License-Identifier: MIT
#include "host/frontend/sharp_scale.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace frontend {
namespace {

// Scales a frame through tables that say, for each target column and row, which two source pixels
// to read and how to weigh them. configure() builds the tables and has to run before scale() or
// scaleChanged(), whose frames must have the configured source size. scale() fills the whole
// target; scaleChanged() first finds the changed span of each source row, then maps it to target
// columns and reports the written areas in bands of this many rows.
constexpr int targetBandRows = 32;
constexpr int fullWeight = 256;

// Mixes two pixels, `weight` 256ths of b and the rest of a. Red and blue share one multiplication:
// the weights add up to 256, so a channel's product stays within the 16 bits it has before the
// next one begins. Channels 0 and 255 at weight 128 give (255 * 128 + 128) >> 8 = 128. A blended
// pixel has a zero top byte, while the early return keeps that of a.
uint32_t blend(uint32_t a, uint32_t b, int weight) {
    if (weight == 0 || a == b) return a;
    const uint32_t keep = static_cast<uint32_t>(fullWeight - weight), take = static_cast<uint32_t>(weight);
    // Each channel rounded to nearest: +0.5 in each one's place before the shift.
    uint32_t redBlue = (((a & 0xFF00FF) * keep + (b & 0xFF00FF) * take + 0x800080) >> 8) & 0xFF00FF;
    uint32_t green = (((a & 0x00FF00) * keep + (b & 0x00FF00) * take + 0x008000) >> 8) & 0x00FF00;
    return redBlue | green;
}

}  // namespace

// Works out one axis. With source 2, target 3 and repeat 2 the enlargement is 4 pixels wide: the
// centres fall at 0.17, 1.5 and 2.83, so the outer targets take source pixels 0 and 1 unmixed and
// the middle one blends both at weight 128.
std::vector<SharpScaler::Tap> SharpScaler::taps(int source, int target, int repeat) {
    std::vector<Tap> out(static_cast<size_t>(target));
    const int enlarged = source * repeat;
    for (int x = 0; x < target; ++x) {
        // The target pixel's centre on the enlargement, whose pixel j covers [j, j+1).
        double u = (x + 0.5) * enlarged / target - 0.5;
        // When the target is larger than the enlargement, the first centre lies below 0 and the
        // last beyond the final pixel; unclamped, j would start at -1.
        u = std::clamp(u, 0.0, static_cast<double>(enlarged - 1));
        int j = static_cast<int>(std::floor(u));
        int next = std::min(j + 1, enlarged - 1);
        int weight = static_cast<int>(std::lround((u - j) * fullWeight));
        Tap& t = out[static_cast<size_t>(x)];
        t.first = j / repeat;
        t.second = next / repeat;
        t.weight = t.first == t.second ? 0 : weight;
        // A fraction just under 1 rounds up to 256, which means the second pixel alone. Stored as
        // a plain tap it skips the blending and compares equal to its neighbours that read the
        // same pixel.
        if (t.weight == fullWeight) t = {t.second, t.second, 0};
    }
    return out;
}

bool SharpScaler::configuredFor(int sourceWidth, int sourceHeight, int targetWidth, int targetHeight, int repeatX,
                                int repeatY) const {
    return sourceWidth_ == sourceWidth && sourceHeight_ == sourceHeight && targetWidth_ == targetWidth &&
           targetHeight_ == targetHeight && repeatX_ == repeatX && repeatY_ == repeatY;
}

void SharpScaler::configure(int sourceWidth, int sourceHeight, int targetWidth, int targetHeight, int repeatX,
                            int repeatY) {
    sourceWidth_ = sourceWidth;
    sourceHeight_ = sourceHeight;
    targetWidth_ = targetWidth;
    targetHeight_ = targetHeight;
    repeatX_ = repeatX;
    repeatY_ = repeatY;
    columns_ = taps(sourceWidth, targetWidth, repeatX);
    rows_ = taps(sourceHeight, targetHeight, repeatY);
    // These starting values form an empty range, which a source column keeps if no target column
    // reads it, as can happen when shrinking.
    firstColumn_.assign(static_cast<size_t>(sourceWidth), targetWidth);
    lastColumn_.assign(static_cast<size_t>(sourceWidth), -1);
    for (int x = 0; x < targetWidth; ++x) {
        for (int s : {columns_[static_cast<size_t>(x)].first, columns_[static_cast<size_t>(x)].second}) {
            firstColumn_[static_cast<size_t>(s)] = std::min(firstColumn_[static_cast<size_t>(s)], x);
            lastColumn_[static_cast<size_t>(s)] = std::max(lastColumn_[static_cast<size_t>(s)], x);
        }
    }
}

void SharpScaler::scaleRow(const machine::Frame& frame, int y, int left, int right, uint32_t* row) const {
    const Tap& r = rows_[static_cast<size_t>(y)];
    const uint32_t* upper = frame.pixels.data() + static_cast<size_t>(r.first) * frame.width;
    const uint32_t* lower = frame.pixels.data() + static_cast<size_t>(r.second) * frame.width;
    for (int x = left; x < right; ++x) {
        const Tap& c = columns_[static_cast<size_t>(x)];
        uint32_t top = blend(upper[c.first], upper[c.second], c.weight);
        // The lower source row is blended only when it has a weight, so a target row inside one
        // source row costs a single horizontal pass.
        row[x] = r.weight ? blend(top, blend(lower[c.first], lower[c.second], c.weight), r.weight) : top;
    }
}

void SharpScaler::scale(const machine::Frame& frame, uint32_t* target, size_t pitchBytes) const {
    auto* out = reinterpret_cast<uint8_t*>(target);
    for (int y = 0; y < targetHeight_; ++y, out += pitchBytes) {
        if (y > 0 && rows_[static_cast<size_t>(y)] == rows_[static_cast<size_t>(y) - 1]) {
            std::memcpy(out, out - pitchBytes, static_cast<size_t>(targetWidth_) * sizeof(uint32_t));
        } else {
            scaleRow(frame, y, 0, targetWidth_, reinterpret_cast<uint32_t*>(out));
        }
    }
}

void SharpScaler::scaleChanged(const machine::Frame& frame, const machine::Frame& before, uint32_t* target,
                               size_t pitchBytes, std::vector<ChangedArea>& changed) {
    changedFirst_.assign(static_cast<size_t>(sourceHeight_), 0);
    changedLast_.assign(static_cast<size_t>(sourceHeight_), 0);
    for (int y = 0; y < sourceHeight_; ++y) {
        changedSpan(frame, before, y, changedFirst_[static_cast<size_t>(y)], changedLast_[static_cast<size_t>(y)]);
    }
    auto* base = reinterpret_cast<uint8_t*>(target);
    for (int band = 0; band < targetHeight_; band += targetBandRows) {
        int bandLeft = targetWidth_, bandRight = 0;
        const int bandEnd = std::min(band + targetBandRows, targetHeight_);
        for (int y = band; y < bandEnd; ++y) {
            const Tap& r = rows_[static_cast<size_t>(y)];
            int left = targetWidth_, right = 0;
            for (int s : {r.first, r.second}) {
                int first = changedFirst_[static_cast<size_t>(s)], last = changedLast_[static_cast<size_t>(s)];
                if (first >= last) continue;
                // In the 2 to 3 example above, a change in source column 1 alone gives left 1 and
                // right 3, as target columns 1 and 2 read it.
                left = std::min(left, firstColumn_[static_cast<size_t>(first)]);
                right = std::max(right, lastColumn_[static_cast<size_t>(last - 1)] + 1);
            }
            if (left >= right) continue;
            auto* row = reinterpret_cast<uint32_t*>(base + static_cast<size_t>(y) * pitchBytes);
            // A row that reads what the one above read, over the same
            // columns (they follow from what it reads), is the same row.
            if (y > band && r == rows_[static_cast<size_t>(y) - 1]) {
                std::memcpy(row + left,
                            reinterpret_cast<uint32_t*>(base + static_cast<size_t>(y - 1) * pitchBytes) + left,
                            static_cast<size_t>(right - left) * sizeof(uint32_t));
            } else {
                scaleRow(frame, y, left, right, row);
            }
            bandLeft = std::min(bandLeft, left);
            bandRight = std::max(bandRight, right);
        }
        // A band without changes still has bandLeft at the target width and bandRight at 0, and
        // adds nothing. Otherwise the area takes the band's full height, even if a single row was
        // written.
        if (bandLeft < bandRight) changed.push_back({bandLeft, band, bandRight - bandLeft, bandEnd - band});
    }
}

}  // namespace frontend
