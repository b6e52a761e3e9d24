// SPDX-License-Identifier: MIT
// Looks for a Sound Blaster's DSP and OPL2 at the candidate base ports.
#pragma once

#include <cstdint>

namespace sound {
// Result flags of a card test.
constexpr uint16_t cardHasDsp = 4;
constexpr uint16_t cardHasFm = 2;

// Ok (true) or timed out; the byte read goes to `value`.
bool readDsp(uint8_t& value);
bool writeDsp(uint8_t value);
bool resetDsp();
void writeOpl(uint8_t reg, uint8_t value);
bool waitOplStatus(uint8_t expected);
// 0, 2, 4 or 6 for the card at soundState.basePort.
uint16_t checkCardAt();
// The port search; leaves the port it settled on in soundState.basePort.
uint16_t probeSoundBlaster();

}  // namespace sound
