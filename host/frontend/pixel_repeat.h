// SPDX-License-Identifier: MIT
// The whole-factor enlargement of a frame: every pixel becomes a block of
// repeatX x repeatY pixels. Each row of blocks is written once and copied
// down, which is quicker than SDL's general nearest-neighbour stretch, whose
// every output pixel looks up its source. Over the enlargement of the frame
// before, only what differs from it is written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "machine/vga/frame.h"

namespace frontend {

// A rectangle of the target, in target pixels.
struct ChangedArea {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const ChangedArea&) const = default;
};

// The pixels of row y that differ between two frames of the same size:
// [first, last), or false when none does.
bool changedSpan(const machine::Frame& frame, const machine::Frame& before, int y, int& first, int& last);

// Writes frame.width*repeatX x frame.height*repeatY pixels at `target`,
// whose rows lie `pitchBytes` apart.
void repeatPixels(const machine::Frame& frame, int repeatX, int repeatY, uint32_t* target, size_t pitchBytes);

// The same over a target that holds the enlargement of `before`, a frame of
// the same size: writes only the pixels that differ from it, and appends to
// `changed` the areas written, one for each band of rows that changed (16
// frame rows, each area as wide as the changes in its band).
void repeatChangedPixels(const machine::Frame& frame, const machine::Frame& before, int repeatX, int repeatY,
                         uint32_t* target, size_t pitchBytes, std::vector<ChangedArea>& changed);

}  // namespace frontend
