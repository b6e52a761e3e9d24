// SPDX-License-Identifier: MIT
#include "program/driver/driver_context.h"

namespace driver {

// Holds one working copy; storeState writes it to the block whose segment loadState last recorded,
// so loading must come first.
DriverState state;
uint16_t blockSegment;

void loadState(uint16_t segment) {
    blockSegment = segment;
    platform::copyFromFar(&state, inBlock(stateOffset), sizeof state);
}

void storeState() { platform::copyToFar(inBlock(stateOffset), &state, sizeof state); }

}  // namespace driver
