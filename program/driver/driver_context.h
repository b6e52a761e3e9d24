// SPDX-License-Identifier: MIT
// The driver's working copy of its variables during one call or one
// interrupt. The driver runs with interrupts disabled from copy-in to
// copy-out, so the copy is never shared by two activations at once.
#pragma once

#include <cstdint>

#include "program/driver/driver_image.h"
#include "platform/platform.h"

namespace driver {

extern DriverState state;      // copied in from the block, copied back before returning
extern uint16_t blockSegment;  // the DOS block the driver was entered in

inline platform::FarPtr inBlock(uint16_t offset) { return platform::FarPtr{offset, blockSegment}; }

// Copies the block's variables in (entering) and back (leaving).
void loadState(uint16_t segment);
void storeState();

}  // namespace driver
