// SPDX-License-Identifier: MIT
// The user's choice of assets, as the loader's options and the EXE builder's
// name them, read and checked into the assets themselves.
#pragma once

#include <string>
#include <vector>

#include "host/assetkit/image_assets.h"

namespace assetkit {

struct AssetChoice {
    std::string picturePath, endScreenPath, songPath;  // empty: the built-in asset
    std::string cycleRamp;                             // FROM:TO for a converted picture, empty: the default
};

// Reads every asset named; false with `error` (prefixed by the option that
// named the file) at the first that cannot be used. `notes` get one line per
// note, each prefixed by its option.
bool importChoice(const AssetChoice& choice, ImageAssets& assets, std::vector<std::string>& notes, std::string& error);

}  // namespace assetkit
