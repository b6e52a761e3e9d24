// SPDX-License-Identifier: MIT
// A set of the program's assets as the kit reads them from a user's files:
// what goes into the asset slots of a program image (program/assets/embedded_slots.h),
// the loader's own before the program runs, or a LOADER.EXE's. Each asset left
// out stays the one the image holds.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "host/assetkit/picture_import.h"

namespace assetkit {

struct ImageAssets {
    std::optional<PictureAsset> picture;            // pixels and palette
    std::optional<std::vector<uint8_t>> endScreen;  // 4,000 bytes of cells
    std::optional<std::vector<uint8_t>> song;       // a checked CMF file
};

}  // namespace assetkit
