// SPDX-License-Identifier: MIT
#include "host/frontend/picture_placement.h"

#include <algorithm>

namespace frontend {
namespace {

// Works out where the picture goes in the window and how its pixels are enlarged to fill that
// rectangle. The rectangle follows from the window, the 4:3 shape and the scaling; the picture's
// own size decides only the repeat factors and the filter.
constexpr int monitorWidth = 640, monitorHeight = 480;  // the 4:3 shape, and the graphics mode's size
constexpr int windowFrameAllowance = 64;                // title bar and borders

int ceilDiv(int a, int b) { return (a + b - 1) / b; }

}  // namespace

// An unknown name leaves `scaling` as it was.
bool scalingByName(const std::string& name, Scaling& scaling) {
    if (name == "integer") scaling = Scaling::integer;
    else if (name == "fill") scaling = Scaling::fill;
    else if (name == "smooth") scaling = Scaling::smooth;
    else return false;
    return true;
}

const char* scalingNames() { return "integer, fill, smooth"; }

PicturePlacement placePicture(int windowWidth, int windowHeight, int pictureWidth, int pictureHeight, Scaling scaling) {
    PicturePlacement p;
    // An empty window or picture gets the empty rectangle, and the divisions by the picture's size
    // below never meet a zero.
    if (windowWidth <= 0 || windowHeight <= 0 || pictureWidth <= 0 || pictureHeight <= 0) return p;
    // 0 when the window is smaller than 640x480 either way; integer scaling then falls through to
    // the largest 4:3 rectangle.
    int whole = std::min(windowWidth / monitorWidth, windowHeight / monitorHeight);
    if (scaling == Scaling::integer && whole >= 1) {
        p.width = monitorWidth * whole;
        p.height = monitorHeight * whole;
    } else if (windowWidth * monitorHeight >= windowHeight * monitorWidth) {
        // For 1920x1080, 1920*480 is more than 1080*640, so the height stays 1080 and the width
        // becomes 1440.
        p.height = windowHeight;  // wider than 4:3: black at the sides
        p.width = windowHeight * monitorWidth / monitorHeight;
    } else {
        p.width = windowWidth;  // taller: black above and below
        p.height = windowWidth * monitorHeight / monitorWidth;
    }
    p.x = (windowWidth - p.width) / 2;
    p.y = (windowHeight - p.height) / 2;
    if (scaling == Scaling::smooth) {
        p.linear = p.width != pictureWidth || p.height != pictureHeight;
    } else if (p.width % pictureWidth == 0 && p.height % pictureHeight == 0) {
        p.repeatX = p.width / pictureWidth;
        p.repeatY = p.height / pictureHeight;
    } else {
        // 720x400 text in 1440x1080 fits twice across but 2.7 times down: it is repeated 2x3 to
        // 1440x1200, then filtered down to 1080 rows.
        p.repeatX = ceilDiv(p.width, pictureWidth);
        p.repeatY = ceilDiv(p.height, pictureHeight);
        p.linear = true;
    }
    return p;
}

int defaultWindowScale(int usableWidth, int usableHeight) {
    // A usable 1920x1080 gives min(3, 1016/480 = 2), so 2.
    int scale = std::min(usableWidth / monitorWidth, (usableHeight - windowFrameAllowance) / monitorHeight);
    return std::max(scale, 1);
}

}  // namespace frontend
