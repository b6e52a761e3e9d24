// SPDX-License-Identifier: MIT
// The options that choose the program's own assets: one table, shared by the
// loader's command line and make_loader_exe, so both take and explain them
// alike.
#pragma once

#include <vector>

#include "host/assetkit/asset_choice.h"
#include "host/options/option_table.h"

namespace assetkit {

// The options, writing into `choice`; a value that is wrong on its face (a
// ramp that is no pair of colours) is refused here, the files when read.
std::vector<options::Option> assetOptions(AssetChoice& choice);
// The picture's options alone (png_to_picture takes these).
std::vector<options::Option> pictureOptions(AssetChoice& choice);
// The end screen's options besides its file (ansi_to_bin takes these).
std::vector<options::Option> endScreenOptions(AssetChoice& choice);

}  // namespace assetkit
