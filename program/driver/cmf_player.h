// SPDX-License-Identifier: MIT
// Playback of a CMF music block in place: delta times, running status, the
// channel events and the CMF controllers, one driver tick at a time.
//
// The music is read through a 16-bit offset inside its own segment and never
// beyond it: when the offset would pass 0xFFFF the track is taken to have
// ended there. Each tick plays at most a bounded amount of work, so music
// made of zero delta times cannot hold the machine in the timer interrupt;
// what is left over plays on the next tick.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace driver {

constexpr uint16_t maxEventsPerTick = 64;
constexpr uint16_t oplWritesPerTick = 96;  // about 4 ms of register writes

// Writes the status byte, if one has been given.
void writeStatus(uint8_t value);
// From the first event of `music`: status 0xFF, PIT at the driver clock.
void startMusic(platform::FarPtr music);
// The music ends (functions 7, 8 and -2, or its end-of-track event): its
// notes cut off at once, status 0, PIT back at the system rate. Nothing is
// left sounding, so a driver without music is a silent chip.
void stopMusic();
// One CMF clock tick.
void playTick();

}  // namespace driver
