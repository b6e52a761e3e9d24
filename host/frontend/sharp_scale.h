// SPDX-License-Identifier: MIT
// Scaling by a factor that is no whole number while keeping pixel art sharp:
// the result is what repeating every pixel repeatX x repeatY times and then
// filtering that enlargement linearly to the target size would give, computed
// in one pass from tables made once per size. Most target pixels take one
// source pixel as it is; only those on an edge between two source pixels
// blend them, and a target row that reads the same as the one above is
// copied. SDL's own two steps (nearest, then SDL_SoftStretchLinear) took a
// third of a core at 2048x1536 for the show's cycling; over the frame before,
// only the target rows and columns that read a changed pixel are computed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/frontend/pixel_repeat.h"
#include "machine/vga/frame.h"

namespace frontend {

class SharpScaler {
public:
    // Tables for a sourceWidth x sourceHeight frame drawn at targetWidth x targetHeight.
    void configure(int sourceWidth, int sourceHeight, int targetWidth, int targetHeight, int repeatX, int repeatY);
    bool configuredFor(int sourceWidth, int sourceHeight, int targetWidth, int targetHeight, int repeatX,
                       int repeatY) const;
    // The whole target, rows `pitchBytes` apart.
    void scale(const machine::Frame& frame, uint32_t* target, size_t pitchBytes) const;
    // Over a target that holds the scaling of `before`: computes again only
    // what reads a pixel that changed; appends the areas written (bands of
    // target rows, each as wide as its changes).
    void scaleChanged(const machine::Frame& frame, const machine::Frame& before, uint32_t* target, size_t pitchBytes,
                      std::vector<ChangedArea>& changed);

private:
    // For one target column or row: the two source columns or rows it reads
    // and the second one's weight, 0-256.
    struct Tap {
        int first, second, weight;
        bool operator==(const Tap&) const = default;
    };
    static std::vector<Tap> taps(int source, int target, int repeat);
    void scaleRow(const machine::Frame& frame, int y, int left, int right, uint32_t* row) const;

    int sourceWidth_ = 0, sourceHeight_ = 0, targetWidth_ = 0, targetHeight_ = 0, repeatX_ = 0, repeatY_ = 0;
    std::vector<Tap> columns_, rows_;
    // The target columns that read source column s: from firstColumn_[s] to lastColumn_[s].
    std::vector<int> firstColumn_, lastColumn_;
    std::vector<int> changedFirst_, changedLast_;  // per source row: the changed columns [first, last)
};

}  // namespace frontend
