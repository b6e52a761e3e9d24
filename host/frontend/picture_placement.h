// SPDX-License-Identifier: MIT
// Where and how the window draws the picture. The monitor shows every mode
// at 4:3: the 640x480 graphics with square pixels, the 720x400 text with its
// dots a little taller than wide. Pixel art and text stay sharp when every
// picture pixel becomes a block of whole window pixels (nearest neighbour);
// where the 4:3 rectangle is no whole multiple of the picture, the picture is
// first enlarged by whole factors to just above it and then brought down to
// it with linear filtering, which softens only the edges between pixels, by
// at most one window pixel.
#pragma once

#include <string>

namespace frontend {

enum class Scaling {
    integer,  // the largest whole multiple of 640x480 that fits, black around it
    fill,     // the largest 4:3 rectangle that fits, sharp
    smooth,   // the largest 4:3 rectangle that fits, linear filtering throughout
};

bool scalingByName(const std::string& name, Scaling& scaling);
const char* scalingNames();  // "integer, fill, smooth"

struct PicturePlacement {
    int x = 0, y = 0, width = 0, height = 0;  // the picture's rectangle in window pixels
    // Each picture pixel is first repeated repeatX x repeatY times (nearest
    // neighbour); `linear`: that enlargement is then filtered linearly to the
    // rectangle, else it is the rectangle.
    int repeatX = 1, repeatY = 1;
    bool linear = false;
    bool operator==(const PicturePlacement&) const = default;
};

PicturePlacement placePicture(int windowWidth, int windowHeight, int pictureWidth, int pictureHeight, Scaling scaling);

// The window's size as a whole multiple of 640x480: the largest that fits on
// a desktop whose usable area is usableWidth x usableHeight with room for the
// window's frame, at least 1.
int defaultWindowScale(int usableWidth, int usableHeight);

}  // namespace frontend
