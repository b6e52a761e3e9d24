// SPDX-License-Identifier: MIT
#include "program/driver/opl_output.h"

#include "program/driver/driver_context.h"
#include "program/driver/opl_registers.h"

namespace driver {

uint16_t oplWriteCount;

namespace {

uint8_t readStatus() { return platform::portIn(static_cast<uint16_t>(state.basePort + oplIndexOffset)); }

void waitReads(uint8_t reads) {
    for (uint8_t i = 0; i < reads; ++i) readStatus();
}

// Timer 1 overflows after (256 - 0xFF) steps of 80 us; 100 status reads of
// about a microsecond each give it time with room to spare.
constexpr uint8_t timerWaitReads = 100;

}  // namespace

void writeOpl(uint8_t reg, uint8_t value) {
    platform::portOut(static_cast<uint16_t>(state.basePort + oplIndexOffset), reg);
    waitReads(oplIndexWaitReads);
    platform::portOut(static_cast<uint16_t>(state.basePort + oplDataOffset), value);
    waitReads(oplDataWaitReads);
    ++oplWriteCount;
}

bool oplAnswers() {
    // Prepare: test register clear, timers masked, flags reset.
    writeOpl(regTest, 0x00);
    writeOpl(regTimerControl, timersMasked);
    writeOpl(regTimerControl, timerFlagsReset);
    if ((readStatus() & statusFlags) != 0) return false;
    // Stimulate: timer 1 from 0xFF, one step to overflow.
    writeOpl(regTimer1, timer1Preset);
    writeOpl(regTimerControl, timer1Start);
    waitReads(timerWaitReads);
    // Observe, then restore the quiet state whatever was seen.
    bool fired = (readStatus() & statusFlags) == statusTimer1Fired;
    writeOpl(regTimerControl, timersMasked);
    writeOpl(regTimerControl, timerFlagsReset);
    return fired;
}

void resetOpl() {
    writeOpl(regTest, waveformSelectEnable);
    writeOpl(regKeyboardSplit, 0x00);
    writeOpl(regRhythm, 0x00);
    for (uint8_t v = 0; v < oplVoices; ++v) writeOpl(static_cast<uint8_t>(regKeyBlock + v), 0x00);
    for (uint8_t op : allOperatorOffsets) writeOpl(static_cast<uint8_t>(regLevel + op), silentLevel);
}

}  // namespace driver
