// SPDX-License-Identifier: MIT
// The sound subsystem's one record.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace sound {
struct SoundState {
    uint8_t musicStatus;                  // play-state byte written by the FM music driver
    uint16_t oplIndexDelay;               // delay-loop passes after an OPL2 index write (100)
    uint16_t oplDataDelay;                // delay-loop passes after an OPL2 data write (600)
    uint16_t basePort;                    // Sound Blaster base port (0x220 at start)
    platform::FarPtr driverEntry;         // entry of the loaded FM music driver
    platform::FarPtr savedStatusAddress;  // the status-byte address the driver held before start-up
};

extern SoundState soundState;

// Program start: musicStatus 0, delays 100 and 600, base port 0x220, no driver.
void resetSoundState();

}  // namespace sound
