// SPDX-License-Identifier: MIT
// Register writes to the OPL2 at the card's base port, and the chip-wide
// steps built on them.
#pragma once

#include <cstdint>

namespace driver {

// Index to base + 8, six status reads, value to base + 9, 35 status reads.
void writeOpl(uint8_t reg, uint8_t value);
// Register writes since the count was last cleared (the timer tick's budget).
extern uint16_t oplWriteCount;

// The timer test: timer 1 must raise its flag after one 80 us step and the
// flags must clear on reset. Leaves the timers masked and the flags clear.
bool oplAnswers();
// Waveforms on, rhythm off, every voice keyed off and every operator silent.
void resetOpl();

}  // namespace driver
