// SPDX-License-Identifier: MIT
// The far-call link to the FM music driver: start-up, status poll and
// shut-down, and the calls the song control is built on.
#include "program/sound/fm_driver_link.h"

#include "program/sound/fm_driver_functions.h"
#include "program/sound/sound_state.h"

namespace sound {
namespace {
bool driverLoaded() { return soundState.driverEntry.segment != 0 || soundState.driverEntry.offset != 0; }

platform::FarPtr musicStatusAddress() {
    // musicStatus is the record's first field, so the record's far address
    // is the byte's.
    return platform::farAddressOf(&soundState, sizeof soundState);
}

FmCallResult farAddressCall(int16_t function, platform::FarPtr address) {
    return fmCall(function, address.offset, address.segment, 0, 0);
}
}  // namespace

FmCallResult fmCall(int16_t function, uint16_t ax, uint16_t dx, uint16_t cx, uint16_t di) {
    platform::Registers regs;
    regs.bx = static_cast<uint16_t>(function);
    regs.ax = ax;
    regs.dx = dx;
    regs.cx = cx;
    regs.di = di;
    platform::farCall(soundState.driverEntry, regs);
    return FmCallResult{regs.ax, regs.dx};
}

uint16_t startFmDriver() {
    if (!driverLoaded()) return 0;
    fmCall(fmFunctionBasePort, soundState.basePort, 0, 0, 0);
    if (fmCall(fmFunctionInitialise, 0, 0, 0, 0).ax == fmInitialiseNoChip) return 0;
    FmCallResult previous = farAddressCall(fmFunctionStatusAddress, musicStatusAddress());
    soundState.savedStatusAddress = platform::FarPtr{previous.ax, previous.dx};
    return 1;
}

uint16_t songFinished() {
    // The driver's timer interrupt writes the byte at any moment: with
    // interrupts off, a 0 for the song's end cannot be lost under the 0xFF.
    volatile uint8_t& status = soundState.musicStatus;
    uint16_t flags = platform::saveFlags();
    platform::disableInterrupts();
    uint8_t seen = status;
    if (seen != 0) status = musicStatusPlaying;
    platform::restoreFlags(flags);
    return seen;
}

void stopFmDriver() {
    fmCall(fmFunctionUninstall, 0, 0, 0, 0);
    farAddressCall(fmFunctionStatusAddress, soundState.savedStatusAddress);
}

void fmReset() { fmCall(fmFunctionReset, 0, 0, 0, 0); }

void fmSetDriverClock(uint16_t divisor) { fmCall(fmFunctionDriverClock, divisor, 0, 0, 0); }

void fmSetInstruments(platform::FarPtr instruments, uint16_t count) {
    fmCall(fmFunctionInstruments, instruments.offset, instruments.segment, count, 0);
}

void fmPlayMusic(platform::FarPtr music) { farAddressCall(fmFunctionPlay, music); }

}  // namespace sound
