// SPDX-License-Identifier: MIT
// The DSP's byte handshake and reset, at soundState.basePort.
#include "platform/platform.h"
#include "program/sound/sound_blaster_ports.h"
#include "program/sound/sound_blaster_probe.h"
#include "program/sound/sound_state.h"

namespace sound {
namespace {
uint16_t cardPort(uint16_t offset) { return static_cast<uint16_t>(soundState.basePort + offset); }
}  // namespace

bool readDsp(uint8_t& value) {
    for (uint16_t reads = 0; reads < dspStatusReads; ++reads) {
        if (platform::portIn(cardPort(dspReadStatusOffset)) & dspDataWaitingBit) {
            value = platform::portIn(cardPort(dspReadDataOffset));
            return true;
        }
    }
    return false;
}

bool writeDsp(uint8_t value) {
    for (uint16_t reads = 0; reads < dspStatusReads; ++reads) {
        if ((platform::portIn(cardPort(dspWriteStatusOffset)) & dspBusyBit) == 0) {
            platform::portOut(cardPort(dspWriteOffset), value);
            return true;
        }
    }
    return false;
}

bool resetDsp() {
    // The reset pulse must last at least 3 us; the DSP then needs up to about
    // 100 us before it offers 0xAA, which the 32 bounded reads cover.
    platform::portOut(cardPort(dspResetOffset), dspResetHold);
    platform::delayLoop(dspResetPulsePasses);
    platform::portOut(cardPort(dspResetOffset), dspResetRelease);
    for (uint16_t attempt = 0; attempt < dspResetAttempts; ++attempt) {
        uint8_t answer = 0;
        if (readDsp(answer) && answer == dspResetAnswer) return true;
    }
    return false;
}

}  // namespace sound
