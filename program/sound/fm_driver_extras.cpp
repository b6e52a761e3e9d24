// SPDX-License-Identifier: MIT
// The driver's remaining functions, one call each.
#include "program/sound/fm_driver_functions.h"
#include "program/sound/fm_driver_link.h"

namespace sound {
// Needs a loaded driver, as do the other calls below: fmCall makes its far call through
// driverEntry without testing it for 0000:0000.
uint16_t fmVersion() { return fmCall(fmFunctionVersion, 0, 0, 0, 0).ax; }

platform::FarPtr fmSetStatusAddress(platform::FarPtr status) {
    // The offset travels in AX and the segment in DX, both ways; startFmDriver keeps the answer to
    // this same function as the address to put back at shut-down.
    FmCallResult r = fmCall(fmFunctionStatusAddress, status.offset, status.segment, 0, 0);
    return platform::FarPtr{r.ax, r.dx};
}

void fmSetSystemClock(uint16_t divisor) { fmCall(fmFunctionSystemClock, divisor, 0, 0, 0); }

void fmSetTransposition(uint16_t transposition) { fmCall(fmFunctionTransposition, transposition, 0, 0, 0); }

uint16_t fmPause() { return fmCall(fmFunctionPause, 0, 0, 0, 0).ax; }

uint16_t fmResume() { return fmCall(fmFunctionResume, 0, 0, 0, 0).ax; }

void fmSetUserRoutine(platform::FarPtr routine) {
    fmCall(fmFunctionUserRoutine, routine.offset, routine.segment, 0, 0);
}

platform::FarPtr fmChannelTable() {
    FmCallResult r = fmCall(fmFunctionChannelTable, 0, 0, 0, 0);
    return platform::FarPtr{r.ax, r.dx};
}

platform::FarPtr fmMusicPosition() {
    FmCallResult r = fmCall(fmFunctionPosition, 0, 0, 0, 0);
    return platform::FarPtr{r.ax, r.dx};
}

void fmSetChannel(uint16_t channel, uint8_t on) {
    // Channel 15 is the last one let through; 16 would put the byte just past the sixteen entries.
    if (channel >= fmChannelCount) return;
    // The table's address is asked of the driver on each call, not kept.
    platform::pokeByte(platform::farOffset(fmChannelTable(), channel), on);
}

void fmFadeVolume(uint16_t ax, uint16_t dx, uint16_t cx, uint16_t di) { fmCall(fmFunctionFadeVolume, ax, dx, cx, di); }

}  // namespace sound
