// SPDX-License-Identifier: MIT
#include "program/loader/loader_state.h"

#include "program/assets/assets.h"

namespace loader {
LoaderState loaderState;

void resetLoaderState() {
    // startSong adds the CMF header's offsets to this address, so it must be set before a song is
    // started.
    loaderState.songData = platform::farAddressOf(assets::cmfSong, sizeof assets::cmfSong);
    loaderState.videoOk = 0;
    loaderState.noMusic = 0;
    for (uint8_t& b : loaderState.cycleSwap) b = 0;
    loaderState.savedKeyboardVector = platform::FarPtr{0, 0};
}

}  // namespace loader
