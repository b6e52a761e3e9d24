// SPDX-License-Identifier: MIT
#include "host/frontend/pixel_repeat.h"

#include <algorithm>
#include <cstring>

namespace frontend {
namespace {

// Enlarges 32-bit frames straight into a target, either whole or only where they differ from the
// frame before. Both ways go row by row through repeatSpan, which takes a half-open span of frame
// pixels. The partial way gets each span from changedSpan and merges those of a band into one
// reported rectangle, so a small change costs little writing and a short list of areas.
constexpr int bandRows = 16;

uint8_t* rowAt(uint32_t* target, size_t pitchBytes, size_t row) {
    // The pitch counts bytes and may exceed the row's pixels, so the step is made on a byte
    // pointer.
    return reinterpret_cast<uint8_t*>(target) + row * pitchBytes;
}

// Frame pixels [first, last) of row y, enlarged, into the target.
void repeatSpan(const machine::Frame& frame, int y, int first, int last, int repeatX, int repeatY, uint32_t* target,
                size_t pitchBytes) {
    const uint32_t* in = frame.pixels.data() + static_cast<size_t>(y) * frame.width;
    auto* row = reinterpret_cast<uint32_t*>(rowAt(target, pitchBytes, static_cast<size_t>(y) * repeatY));
    if (repeatX == 1) {
        std::memcpy(row + first, in + first, static_cast<size_t>(last - first) * sizeof(uint32_t));
    } else if (repeatX == 2) {
        for (int x = first; x < last; ++x) row[2 * x] = row[2 * x + 1] = in[x];
    } else {
        for (int x = first; x < last; ++x) std::fill_n(row + static_cast<size_t>(x) * repeatX, repeatX, in[x]);
    }
    // The copies downwards take the span alone, so pixels beside it stay untouched. Pixels [10,
    // 14) at repeatX 3 start at byte 120 and fill 48 bytes.
    const size_t offset = static_cast<size_t>(first) * repeatX * sizeof(uint32_t);
    const size_t bytes = static_cast<size_t>(last - first) * repeatX * sizeof(uint32_t);
    for (int k = 1; k < repeatY; ++k) {
        std::memcpy(rowAt(target, pitchBytes, static_cast<size_t>(y) * repeatY + k) + offset,
                    reinterpret_cast<uint8_t*>(row) + offset, bytes);
    }
}

}  // namespace

bool changedSpan(const machine::Frame& frame, const machine::Frame& before, int y, int& first, int& last) {
    const size_t at = static_cast<size_t>(y) * frame.width;
    const uint32_t* now = frame.pixels.data() + at;
    const uint32_t* was = before.pixels.data() + at;
    // Most rows that did not change are told by memcmp's wide compares.
    if (std::memcmp(now, was, static_cast<size_t>(frame.width) * sizeof(uint32_t)) == 0) return false;
    // The rows are known to differ here, so both scans meet a differing pixel before they could
    // run off the row.
    first = 0;
    while (now[first] == was[first]) ++first;
    last = frame.width;
    while (now[last - 1] == was[last - 1]) --last;
    return true;
}

void repeatPixels(const machine::Frame& frame, int repeatX, int repeatY, uint32_t* target, size_t pitchBytes) {
    for (int y = 0; y < frame.height; ++y) repeatSpan(frame, y, 0, frame.width, repeatX, repeatY, target, pitchBytes);
}

void repeatChangedPixels(const machine::Frame& frame, const machine::Frame& before, int repeatX, int repeatY,
                         uint32_t* target, size_t pitchBytes, std::vector<ChangedArea>& changed) {
    for (int band = 0; band < frame.height; band += bandRows) {
        // An empty span to begin with: left < right holds afterwards only if some row of the band
        // changed.
        int left = frame.width, right = 0;
        // The last band is shorter when the height is no multiple of 16.
        const int bandEnd = std::min(band + bandRows, frame.height);
        for (int y = band; y < bandEnd; ++y) {
            int first = 0, last = 0;
            if (!changedSpan(frame, before, y, first, last)) continue;
            repeatSpan(frame, y, first, last, repeatX, repeatY, target, pitchBytes);
            left = std::min(left, first);
            right = std::max(right, last);
        }
        if (left < right) {
            // The area spans the whole band, unchanged rows included. Changes [10, 14) and [30,
            // 40) in the band at row 16, repeated 2x2, give x 20, y 32, width 60, height 32.
            changed.push_back({left * repeatX, band * repeatY, (right - left) * repeatX, (bandEnd - band) * repeatY});
        }
    }
}

}  // namespace frontend
