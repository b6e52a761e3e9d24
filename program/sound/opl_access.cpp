// SPDX-License-Identifier: MIT
// Register writes and status tests on the OPL2 at soundState.basePort + 8.
#include "platform/platform.h"
#include "program/sound/sound_blaster_ports.h"
#include "program/sound/sound_blaster_probe.h"
#include "program/sound/sound_state.h"

namespace sound {
void writeOpl(uint8_t reg, uint8_t value) {
    // The chip needs about 3.3 us after an index and 23 us after a value
    // before it takes the next write; the counted loops give it that time.
    platform::portOut(static_cast<uint16_t>(soundState.basePort + oplIndexOffset), reg);
    platform::delayLoop(soundState.oplIndexDelay);
    platform::portOut(static_cast<uint16_t>(soundState.basePort + oplDataOffset), value);
    platform::delayLoop(soundState.oplDataDelay);
}

bool waitOplStatus(uint8_t expected) {
    const uint16_t statusPort = static_cast<uint16_t>(soundState.basePort + oplStatusOffset);
    const uint8_t wanted = static_cast<uint8_t>(expected & oplStatusFlags);
    for (uint16_t reads = 0; reads < oplStatusReads; ++reads) {
        if ((platform::portIn(statusPort) & oplStatusFlags) == wanted) return true;
    }
    return false;
}

}  // namespace sound
