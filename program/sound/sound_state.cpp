// SPDX-License-Identifier: MIT
#include "program/sound/sound_state.h"

namespace sound {
// Defines the shared sound state and its reset; the initialiser is positional, so its values must
// follow SoundState's field order.
SoundState soundState = {0, 100, 600, 0x220, {0, 0}, {0, 0}};

// Assigns the same values as the initialiser above, so change both together.
void resetSoundState() {
    soundState.musicStatus = 0;
    soundState.oplIndexDelay = 100;
    soundState.oplDataDelay = 600;
    soundState.basePort = 0x220;
    soundState.driverEntry = platform::FarPtr{0, 0};
    soundState.savedStatusAddress = platform::FarPtr{0, 0};
}

}  // namespace sound
