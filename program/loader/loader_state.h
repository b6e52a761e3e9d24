// SPDX-License-Identifier: MIT
// The loader's record of run-time flags: one static record for the whole run.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace loader {
struct LoaderState {
    platform::FarPtr songData;             // the first byte of the CmfSong ("CTMF"); set at program start
    uint16_t videoOk;                      // 1 when a supported SuperVGA chipset was found
    uint16_t noMusic;                      // 1 once music is off for the rest of the run
    uint8_t cycleSwap[3];                  // one palette entry of scratch for the colour rotation
    platform::FarPtr savedKeyboardVector;  // the vector 9 entry that the keyboard guard replaced
};

// At a fixed address for the whole run: the keyboard guard reads
// savedKeyboardVector at interrupt time.
extern LoaderState loaderState;

// Puts the record in its program-start state: all zero but songData.
void resetLoaderState();

}  // namespace loader
