// SPDX-License-Identifier: MIT
// The FM music driver's function numbers (BX of a driver call) and the
// answers the link looks at.
#pragma once

#include <cstdint>

namespace sound {
constexpr int16_t fmFunctionVersion = 0;
constexpr int16_t fmFunctionStatusAddress = 1;
constexpr int16_t fmFunctionInstruments = 2;
constexpr int16_t fmFunctionSystemClock = 3;
constexpr int16_t fmFunctionDriverClock = 4;
constexpr int16_t fmFunctionTransposition = 5;
constexpr int16_t fmFunctionPlay = 6;
constexpr int16_t fmFunctionStop = 7;
constexpr int16_t fmFunctionReset = 8;
constexpr int16_t fmFunctionPause = 9;
constexpr int16_t fmFunctionResume = 10;
constexpr int16_t fmFunctionUserRoutine = 11;
constexpr int16_t fmFunctionChannelTable = 12;
constexpr int16_t fmFunctionPosition = 13;
constexpr int16_t fmFunctionFadeVolume = 14;
constexpr int16_t fmFunctionInitialise = -1;
constexpr int16_t fmFunctionUninstall = -2;
constexpr int16_t fmFunctionBasePort = -3;

constexpr uint16_t fmInitialiseNoChip = 0;
constexpr uint16_t fmChannelCount = 16;
// The DOS block that holds the driver copy, in paragraphs (5,312 bytes).
constexpr uint16_t fmDriverBlockParagraphs = 332;
// The status byte's value while a song plays and no marker is pending.
constexpr uint8_t musicStatusPlaying = 0xFF;

}  // namespace sound
