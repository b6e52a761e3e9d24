// SPDX-License-Identifier: MIT
// The card test and the search over the candidate base ports.
#include "program/sound/sound_blaster_probe.h"

#include "program/sound/sound_blaster_ports.h"
#include "program/sound/sound_state.h"

namespace sound {
namespace {
constexpr uint16_t candidatePorts[] = {0x220, 0x230, 0x240, 0x250, 0x260};
constexpr uint16_t lastCandidatePort = 0x210;

// DSP reset, then identification: E0h with a test byte must come back as its
// complement. The first step that fails ends the test.
bool dspAnswers() {
    if (!resetDsp()) return false;
    if (!writeDsp(dspIdentifyCommand)) return false;
    if (!writeDsp(dspIdentifyTestByte)) return false;
    uint8_t answer = 0;
    if (!readDsp(answer)) return false;
    return answer == static_cast<uint8_t>(~dspIdentifyTestByte);
}

// The AdLib timer test: prepare (timers masked, flags clear), stimulate
// (timer 1 at its shortest count), observe (IRQ and timer 1 flags), restore
// (timers masked, flags clear again).
bool fmAnswers() {
    writeOpl(oplTestRegister, 0x00);
    writeOpl(oplTimerControlRegister, oplMaskBothTimers);
    writeOpl(oplTimerControlRegister, oplResetFlags);
    if (!waitOplStatus(oplStatusNone)) return false;
    writeOpl(oplTimer1Register, oplTimer1Shortest);
    writeOpl(oplTimerControlRegister, oplStartTimer1);
    if (!waitOplStatus(oplStatusTimer1Fired)) return false;  // timer 1 stays running
    writeOpl(oplTimerControlRegister, oplMaskBothTimers);
    writeOpl(oplTimerControlRegister, oplResetFlags);
    return true;
}
}  // namespace

uint16_t checkCardAt() {
    uint16_t result = 0;
    if (dspAnswers()) result = cardHasDsp;
    if (fmAnswers()) result = static_cast<uint16_t>(result + cardHasFm);
    return result;
}

uint16_t probeSoundBlaster() {
    for (uint16_t port : candidatePorts) {
        soundState.basePort = port;
        uint16_t result = checkCardAt();
        if (result != 0) return result;
    }
    soundState.basePort = lastCandidatePort;
    return checkCardAt();
}

}  // namespace sound
