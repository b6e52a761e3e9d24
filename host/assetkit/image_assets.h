// SPDX-License-Identifier: MIT
// Fills the asset slots of the program image (program/assets/embedded_slots.h) before
// the program runs: the host's counterpart of an EXE builder filling the slots
// of LOADER.EXE. The program then finds its assets where it always does and
// reads no file.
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

// The given assets into their slots; every asset not given goes back to the
// one the program was built with.
void installInImage(const ImageAssets& assets);

// The assets the program was built with, as the slots held them at start.
const ImageAssets& builtInAssets();

}  // namespace assetkit
