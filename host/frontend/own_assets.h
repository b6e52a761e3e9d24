// SPDX-License-Identifier: MIT
// The user's own picture, end screen and song (--picture, --end-screen,
// --song), read and checked, then placed in the program image's asset slots
// before the program starts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/frontend/options.h"

namespace frontend {

// Reads and checks every asset the options name and fills the image: those
// not named are the built-in ones. On failure nothing is changed and `error`
// says which file and why. Notes on what was converted go to `notes`.
bool placeOwnAssets(const Options& options, std::vector<std::string>& notes, std::string& error);
// The song the program image carries now (its song slot), as a CMF file.
std::vector<uint8_t> carriedSong();

}  // namespace frontend
