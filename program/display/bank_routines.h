// SPDX-License-Identifier: MIT
// The routines that move the 64 KB graphics window over display memory, one
// per kind of hardware. Each is a BankRoutine: selectBank has already stored
// the bank in displayState.currentBank, and each ends by enabling interrupts.
#pragma once

#include <cstdint>

namespace display {
void bankParadise(uint16_t bank);
void bankVesa(uint16_t bank);
void bankTrident(uint16_t bank);
void bankEt3000(uint16_t bank);
void bankEt4000(uint16_t bank);
void bankNone(uint16_t bank);

}  // namespace display
