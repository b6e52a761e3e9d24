// SPDX-License-Identifier: MIT
// Finds out which SuperVGA hardware drives the screen: Paradise, a VESA BIOS,
// Trident, Tseng ET3000 or ET4000, tested in that order; the first that
// answers wins. Runs in text mode, before anything else touched the display.
// A VESA BIOS that answers is also asked for mode 0x101's window granularity,
// which bankVesa's window positions follow.
#pragma once

#include <cstdint>

namespace display {
// Writes one raw value to a bank register.
using BankWrite = void (*)(uint8_t value);

// Fills displayState afresh and sets loaderState.videoOk (1 on a match) last.
void detectChipset();
// Both patterns 0x1234 and 0x4321 keep their two bytes apart in the two banks;
// the second is not tried when the first fails.
bool testParadiseBanking(BankWrite write, uint8_t firstBank, uint8_t secondBank);
// The pattern's low byte through the first bank and its high byte through the
// second, read back, and the borrowed text-memory byte put back.
bool testBankPattern(uint16_t pattern);
// GC 0x09, the Paradise bank register, := value.
void writeParadiseBank(uint8_t value);

// Program start: the VESA information buffer all zero.
void resetVesaInfoBuffer();

}  // namespace display
