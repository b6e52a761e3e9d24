// SPDX-License-Identifier: MIT
#include "host/frontend/picture_cache.h"

namespace frontend {

// Flips to the older frame before rendering, so the newer one survives as previous(). An empty
// stamp_ equals no stamp, so the first call renders.
bool PictureCache::refresh(const machine::Vga& vga) {
    machine::PictureStamp stamp = vga.pictureStamp();
    if (stamp_ == stamp) return false;
    current_ = 1 - current_;
    vga.render(frames_[current_]);
    ++generation_;
    stamp_ = stamp;
    return true;
}

}  // namespace frontend
