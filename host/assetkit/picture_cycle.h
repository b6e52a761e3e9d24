// SPDX-License-Identifier: MIT
// Inside the picture converter: where the picture lies on the screen, and
// which of its pixels flow in the show, in what colours.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/assetkit/picture_convert.h"

namespace assetkit {

struct Letterbox {
    int left = 0, top = 0, width = 0, height = 0;  // where the picture lies in 640x480
};

// Where `width` x `height` lies scaled to fit 640x480 with its aspect kept.
Letterbox fitToScreen(uint32_t width, uint32_t height);
// `image` laid over black and scaled into `placed` on a black 640x480 screen:
// RGBA with alpha 255.
std::vector<uint8_t> scaleIntoScreen(const RgbaPixels& image, const Letterbox& placed);

struct CycleSelection {
    std::vector<uint8_t> flows;  // 640x480: 1 where the pixel flows
    size_t count = 0;
    std::string what;  // "the brightest and most colourful", "the white pixels of mask.png", ...
};

// The pixels of `screen` (the picture scaled into `placed`) that flow, as
// `options` choose them; false with a message for a mask of another shape.
bool chooseCycling(const std::vector<uint8_t>& screen, const Letterbox& placed, const PictureOptions& options,
                   CycleSelection& out, std::string& error);

// Gives each flowing pixel an entry of 234-249 and fills those entries: nine
// levels of brightness up over 234-242 and down again over 243-249, in the
// flowing pixels' own colours (or `options.ramp`). Returns the note that says
// what flows.
std::string paintCycling(const std::vector<uint8_t>& screen, const CycleSelection& selection,
                         const PictureOptions& options, PictureAsset& out);

}  // namespace assetkit
