// SPDX-License-Identifier: MIT
// PIT channel 0, which raises IRQ0 and so enters the driver's timer handler.
#pragma once

#include <cstdint>

namespace driver {

// The fastest clock the driver takes: 1,000 ticks a second. Each timer
// interrupt copies the driver's variables in and out and may play a tick's
// events (up to about 4 ms of register writes); much faster, and on a slow
// CPU the interrupts would leave no time to the program, or come again
// before the last one had returned.
constexpr uint16_t fastestDivisor = 1193;
// Whether PIT channel 0 can run the driver at this divisor (0 = 65,536).
constexpr bool divisorServed(uint16_t divisor) { return divisor == 0 || divisor >= fastestDivisor; }

// Channel 0 in mode 3 with this count (0 = 65,536, the BIOS's 18.2 Hz),
// starting a new period at once; remembered in state.timerDivisor.
void programSystemTimer(uint16_t divisor);

}  // namespace driver
