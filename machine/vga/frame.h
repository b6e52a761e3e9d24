// SPDX-License-Identifier: MIT
// One picture as the monitor shows it: 640x480 in the graphics mode, 720x400
// in text mode, each pixel 0x00RRGGBB.
#pragma once

#include <cstdint>
#include <vector>

namespace machine {

struct Frame {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
};

}  // namespace machine
