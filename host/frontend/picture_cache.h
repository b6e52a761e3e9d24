// SPDX-License-Identifier: MIT
// The frame of the VGA's picture, rendered again only when the picture's
// stamp has moved since the last rendering: much of the time a retrace shows
// the picture of the one before (the palette cycles on every other retrace).
// The window and the files share one, so a frame is rendered once a retrace
// at most, whoever asks for it.
#pragma once

#include <optional>

#include "machine/vga/frame.h"
#include "machine/vga/vga.h"

namespace frontend {

class PictureCache {
public:
    // Renders the picture the VGA shows now unless frame() already shows it;
    // true when it rendered.
    bool refresh(const machine::Vga& vga);
    // The picture of the last refresh.
    const machine::Frame& frame() const { return frames_[current_]; }
    // The picture rendered before it (empty before the second rendering):
    // what changed between the two is all a drawing over it needs.
    const machine::Frame& previous() const { return frames_[1 - current_]; }
    // Counts the renderings.
    uint64_t generation() const { return generation_; }

private:
    // Two frames, rendered into in turn: the one before stays without a copy.
    machine::Frame frames_[2];
    int current_ = 0;
    uint64_t generation_ = 0;
    std::optional<machine::PictureStamp> stamp_;  // the picture frame() shows
};

}  // namespace frontend
