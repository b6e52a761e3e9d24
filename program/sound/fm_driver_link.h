// SPDX-License-Identifier: MIT
// The loader's whole access to the FM music driver.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace sound {
struct FmCallResult {
    uint16_t ax;
    uint16_t dx;
};

// Copies the driver image into a DOS block of 332 paragraphs and returns the
// far address block:0000 (0000:0000 when DOS has no such block).
platform::FarPtr loadFmDriver();
// A far call to soundState.driverEntry with BX = function and these registers.
FmCallResult fmCall(int16_t function, uint16_t ax, uint16_t dx, uint16_t cx, uint16_t di);
// 1 when the driver runs and has taken soundState.musicStatus as its status byte.
// 0 without calling anything when driverEntry is 0000:0000 (DOS had no block
// for the driver): the run then goes on without music.
uint16_t startFmDriver();
// 0 when no song is playing, else the status byte's value (a marker is seen once).
uint16_t songFinished();
void stopFmDriver();
void fmReset();
void fmSetDriverClock(uint16_t divisor);
void fmSetInstruments(platform::FarPtr instruments, uint16_t count);
void fmPlayMusic(platform::FarPtr music);

// The driver's other functions, which the loader does not call.
uint16_t fmVersion();
platform::FarPtr fmSetStatusAddress(platform::FarPtr status);
void fmSetSystemClock(uint16_t divisor);
void fmSetTransposition(uint16_t transposition);
uint16_t fmPause();
uint16_t fmResume();
void fmSetUserRoutine(platform::FarPtr routine);
platform::FarPtr fmChannelTable();
platform::FarPtr fmMusicPosition();
// Turns one CMF channel (0 to 15) on (1) or off (0) in the driver's channel
// table; any other channel number does nothing.
void fmSetChannel(uint16_t channel, uint8_t on);
void fmFadeVolume(uint16_t ax, uint16_t dx, uint16_t cx, uint16_t di);

}  // namespace sound
